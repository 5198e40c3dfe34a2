// The main run loop's rules, on the pumped loop that native tests turn themselves: the queue,
// the timers, the descriptor sources and closing are the same code the libuv loop runs.
#include "platform/corefoundation/main_run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace cf = platform::cf;
using namespace std::chrono_literals;

constexpr auto kLimit = 10s;

TEST(MainRunLoop, PostsFromSeveralThreadsRunInOrderOnTheLoopThread) {
  auto loop = cf::PumpedRunLoop::make();
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::map<int, std::vector<int>> arrived;
  int off_thread = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        ASSERT_TRUE(loop->post([&, t, i] {
          if (!loop->on_loop_thread())
            ++off_thread;
          arrived[t].push_back(i);
        }));
    });
  ASSERT_TRUE(loop->pump_until(
      [&] {
        std::size_t all = 0;
        for (auto& [t, seen] : arrived)
          all += seen.size();
        return all == kThreads * kEach;
      },
      kLimit));
  for (auto& poster : posters)
    poster.join();
  EXPECT_EQ(off_thread, 0);
  for (auto& [t, seen] : arrived)
    for (int i = 0; i < kEach; ++i)
      ASSERT_EQ(seen[i], i) << "thread " << t;
}

TEST(MainRunLoop, BlockPostedWhileBlocksRunWaitsForTheNextTurn) {
  auto loop = cf::PumpedRunLoop::make();
  std::vector<std::string> order;
  loop->post([&] {
    order.push_back("first");
    loop->post([&] { order.push_back("posted by first"); });
  });
  loop->post([&] { order.push_back("second"); });
  ASSERT_TRUE(loop->pump_until([&] { return order.size() == 3; }, kLimit));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));
}

TEST(MainRunLoop, ClosingDropsQueuedBlocksUnrunAndRefusesLaterPosts) {
  auto loop = cf::PumpedRunLoop::make();
  auto held = std::make_shared<int>(0);
  int ran = 0;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(loop->post([&ran, held] { ++ran; }));
  bool closed = false;
  loop->close([&] { closed = true; });
  EXPECT_TRUE(closed);
  EXPECT_EQ(held.use_count(), 1) << "the dropped blocks let go of what they held";
  EXPECT_FALSE(loop->post([&ran, held] { ++ran; }));
  EXPECT_EQ(held.use_count(), 1);
  loop->pump(0ms);
  EXPECT_EQ(ran, 0);
}

TEST(MainRunLoop, BlockThatClosesTheLoopEndsTheTurn) {
  auto loop = cf::PumpedRunLoop::make();
  std::vector<int> ran;
  loop->post([&] { ran.push_back(1); });
  loop->post([&] {
    ran.push_back(2);
    loop->close();
  });
  loop->post([&] { ran.push_back(3); });
  loop->pump_until([&] { return loop->is_closed(); }, kLimit);
  loop->pump(0ms);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(MainRunLoop, RepeatingTimerTicksUntilInvalidatedFromItsOwnBlock) {
  auto loop = cf::PumpedRunLoop::make();
  int ticks = 0;
  std::shared_ptr<cf::MainLoopItem> timer;
  timer = loop->schedule_timer(5ms, true, [&] {
    if (++ticks == 3)
      timer->invalidate();
  });
  ASSERT_TRUE(loop->pump_until([&] { return !timer->valid(); }, kLimit));
  loop->pump(30ms);
  EXPECT_EQ(ticks, 3);
}

TEST(MainRunLoop, OneShotTimerFiresOnceWithoutBeingKept) {
  auto loop = cf::PumpedRunLoop::make();
  int ticks = 0;
  std::weak_ptr<cf::MainLoopItem> timer = loop->schedule_timer(5ms, false, [&] { ++ticks; });
  ASSERT_FALSE(timer.expired()) << "the loop holds a scheduled timer";
  ASSERT_TRUE(loop->pump_until([&] { return ticks > 0; }, kLimit));
  loop->pump(30ms);
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(timer.expired()) << "a fired one-shot timer is let go";
}

TEST(MainRunLoop, LateRepeatingTimerTicksOnceNotOncePerMissedInterval) {
  auto loop = cf::PumpedRunLoop::make();
  int ticks = 0;
  auto timer = loop->schedule_timer(5ms, true, [&] { ++ticks; });
  std::this_thread::sleep_for(60ms); // the loop is busy elsewhere for a dozen intervals
  loop->pump(0ms);
  EXPECT_EQ(ticks, 1);
  timer->invalidate();
}

TEST(MainRunLoop, ReadableSourceReadsASocketUntilInvalidated) {
  auto loop = cf::PumpedRunLoop::make();
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  std::string received;
  auto source = loop->add_readable_source(pair[0], [&] {
    char bytes[64];
    ssize_t n = ::read(pair[0], bytes, sizeof bytes);
    if (n > 0)
      received.append(bytes, static_cast<std::size_t>(n));
  });
  ASSERT_TRUE(source) << source.error();
  std::thread writer([&] { ASSERT_EQ(::write(pair[1], "hello", 5), 5); });
  ASSERT_TRUE(loop->pump_until([&] { return received == "hello"; }, kLimit));
  writer.join();
  (*source)->invalidate();
  ASSERT_EQ(::write(pair[1], "more", 4), 4);
  loop->pump(20ms);
  EXPECT_EQ(received, "hello");
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(MainRunLoop, ClosingInvalidatesItemsAndLaterOnesAreBornInvalid) {
  auto loop = cf::PumpedRunLoop::make();
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int runs = 0;
  auto timer = loop->schedule_timer(1ms, true, [&] { ++runs; });
  auto source = loop->add_readable_source(pair[0], [&] { ++runs; });
  ASSERT_TRUE(source);
  loop->close();
  EXPECT_FALSE(timer->valid());
  EXPECT_FALSE((*source)->valid());
  EXPECT_FALSE(loop->schedule_timer(1ms, false, [&] { ++runs; })->valid());
  auto late = loop->add_readable_source(pair[0], [&] { ++runs; });
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), ECANCELED);
  ASSERT_EQ(::write(pair[1], "x", 1), 1);
  loop->pump(20ms);
  EXPECT_EQ(runs, 0);
  timer->invalidate(); // after the loop has closed: nothing to do, nothing breaks
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(MainRunLoopDeathTest, TimerFromAnotherThreadIsAFault) {
  auto loop = cf::PumpedRunLoop::make();
  EXPECT_DEATH(std::thread([&] { loop->schedule_timer(1ms, false, [] {}); }).join(),
               "scheduling a timer on a main run loop on a thread other than its own");
}

} // namespace
