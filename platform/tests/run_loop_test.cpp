#include "platform/corefoundation/run_loop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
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
    ++performed;
  }
  std::atomic<int> performed{0};
  std::function<void()> on_perform;

private:
  platform::UniqueFd fd_;
};

TEST(RunLoop, AStopBeforeRunMakesRunReturnAtOnce) {
  std::thread([] {
    cf::RunLoopRef loop = cf::RunLoop::current();
    loop->stop();
    loop->run(); // would block forever without the early stop
    // The stop is used up: a later stop from elsewhere is needed for the next run.
    std::thread stopper([loop] { loop->stop(); });
    loop->run();
    stopper.join();
  }).join();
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
  std::atomic<std::thread::id> served_on{};
  std::thread::id loop_thread;
  cf::RunLoopRef loop;
  std::atomic<bool> ready{false};
  source->on_perform = [&] { served_on = std::this_thread::get_id(); };
  std::thread runner([&] {
    loop = cf::RunLoop::current();
    loop->add_source(source, cf::kCFRunLoopCommonModes);
    loop->add_source(source, cf::kCFRunLoopCommonModes); // once only
    loop_thread = std::this_thread::get_id();
    ready = true;
    loop->run();
  });
  while (!ready)
    std::this_thread::yield();
  source->signal();
  while (source->performed.load() == 0)
    std::this_thread::yield();
  EXPECT_EQ(served_on.load(), loop_thread);
  loop->stop();
  runner.join();
  EXPECT_EQ(source->performed.load(), 1);
}

TEST(RunLoop, ASourceRemovedByAnEarlierOneIsNotServedAndOtherModesAreNot) {
  auto first = std::make_shared<CountingSource>();
  auto second = std::make_shared<CountingSource>();
  auto elsewhere = std::make_shared<CountingSource>();
  std::thread([&] {
    cf::RunLoopRef loop = cf::RunLoop::current();
    first->on_perform = [&] {
      loop->remove_source(second, cf::kCFRunLoopDefaultMode);
      loop->stop();
    };
    loop->add_source(first, cf::kCFRunLoopDefaultMode);
    loop->add_source(second, cf::kCFRunLoopDefaultMode);
    loop->add_source(elsewhere, "kCFRunLoopEventTrackingMode");
    first->signal();
    second->signal();
    elsewhere->signal();
    loop->run();
  }).join();
  EXPECT_EQ(first->performed.load(), 1);
  EXPECT_EQ(second->performed.load(), 0);
  EXPECT_EQ(elsewhere->performed.load(), 0);
}

} // namespace
