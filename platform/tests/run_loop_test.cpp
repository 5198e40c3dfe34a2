#include "platform/corefoundation/run_loop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

namespace cf = platform::cf;

// A source over an eventfd that counts its turns and may act on the loop from its work.
class CountingSource : public cf::RunLoopSource {
public:
  CountingSource() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  void signal() const {
    std::uint64_t one = 1;
    ASSERT_EQ(::write(fd_.get(), &one, sizeof one), 8);
  }
  void descriptors(std::vector<int>& out) override { out.push_back(fd_.get()); }
  void perform() override {
    std::uint64_t n;
    while (::read(fd_.get(), &n, sizeof n) > 0) {
    }
    // The work first, then the count: a waiter that sees the count sees what the work did.
    if (on_perform)
      on_perform();
    {
      std::lock_guard lock(mutex_);
      ++performed;
    }
    performed_changed_.notify_all();
  }
  /// Waits until the source has been performed `count` times in all; false after ten seconds.
  bool wait_performed(int count) {
    std::unique_lock lock(mutex_);
    return performed_changed_.wait_for(lock, std::chrono::seconds(10),
                                       [&] { return performed >= count; });
  }
  std::atomic<int> performed{0};
  std::function<void()> on_perform;

private:
  platform::UniqueFd fd_;
  std::mutex mutex_;
  std::condition_variable performed_changed_;
};

TEST(RunLoop, AStopBeforeRunMakesRunReturnAtOnce) {
  auto source = std::make_shared<CountingSource>();
  std::thread([&] {
    cf::RunLoopRef loop = cf::RunLoop::current();
    loop->stop();
    loop->run(); // would block forever without the early stop
    // The stop is used up: the next run serves its sources until a stop comes again.
    source->on_perform = [&] { loop->stop(); };
    loop->add_source(source, cf::kCFRunLoopDefaultMode);
    source->signal();
    loop->run();
  }).join();
  EXPECT_EQ(source->performed.load(), 1);
}

TEST(RunLoop, EachThreadHasItsOwnLoop) {
  cf::RunLoopRef here = cf::RunLoop::current();
  EXPECT_EQ(here, cf::RunLoop::current());
  cf::RunLoopRef there;
  std::thread([&] { there = cf::RunLoop::current(); }).join();
  EXPECT_NE(here, there);
}

TEST(RunLoop, ServesSourcesOnItsThreadUntilStoppedFromAnother) {
  auto source = std::make_shared<CountingSource>();
  auto other = std::make_shared<CountingSource>();
  std::atomic<std::thread::id> served_on{};
  std::thread::id loop_thread;
  cf::RunLoopRef loop;
  std::promise<void> ready;
  source->on_perform = [&] { served_on = std::this_thread::get_id(); };
  std::thread runner([&] {
    loop = cf::RunLoop::current();
    loop->add_source(source, cf::kCFRunLoopCommonModes);
    loop->add_source(source, cf::kCFRunLoopCommonModes); // once only
    loop->add_source(other, cf::kCFRunLoopCommonModes);
    loop_thread = std::this_thread::get_id();
    ready.set_value();
    loop->run();
  });
  ready.get_future().wait();
  source->signal();
  EXPECT_TRUE(source->wait_performed(1));
  EXPECT_EQ(served_on.load(), loop_thread);
  // A turn for the other source passes this one by: its signal is used up.
  other->signal();
  EXPECT_TRUE(other->wait_performed(1));
  loop->stop();
  runner.join();
  EXPECT_EQ(source->performed.load(), 1);
}

TEST(RunLoop, ASourceRemovedByAnEarlierOneIsNotServedAndOtherModesAreNot) {
  auto first = std::make_shared<CountingSource>();
  auto second = std::make_shared<CountingSource>();
  auto elsewhere = std::make_shared<CountingSource>();
  auto last = std::make_shared<CountingSource>();
  std::thread([&] {
    cf::RunLoopRef loop = cf::RunLoop::current();
    first->on_perform = [&] { loop->remove_source(second, cf::kCFRunLoopDefaultMode); };
    // Served in the same turn as the first, after the places of the other two.
    last->on_perform = [&] { loop->stop(); };
    loop->add_source(first, cf::kCFRunLoopDefaultMode);
    loop->add_source(second, cf::kCFRunLoopDefaultMode);
    loop->add_source(elsewhere, "kCFRunLoopEventTrackingMode");
    loop->add_source(last, cf::kCFRunLoopDefaultMode);
    for (const auto& source : {first, second, elsewhere, last})
      source->signal();
    loop->run();
  }).join();
  EXPECT_EQ(first->performed.load(), 1);
  EXPECT_EQ(second->performed.load(), 0);
  EXPECT_EQ(elsewhere->performed.load(), 0);
  EXPECT_EQ(last->performed.load(), 1);
}

} // namespace
