// Workers: order of requests, closing, the stop flag, and two workers that never wait for each
// other.
#include "macos/worker.h"

#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace filecourier {
namespace {

using Work = std::function<void()>;

struct State {
  State(SharedFlag, std::shared_ptr<CancelMap>) {}
};

using TestWorker = Worker<Work, State>;

TestWorker spawn(const SharedFlag& stop) {
  return TestWorker::spawn(stop, std::make_shared<CancelMap>(),
                           [](State&, Work&& work) { work(); });
}

SharedFlag flag() { return std::make_shared<std::atomic<bool>>(false); }

TEST(Worker, RunsRequestsInOrderAndWhatWasQueuedBeforeClosing) {
  SharedFlag stop = flag();
  std::vector<int> order;
  std::promise<void> done;
  {
    TestWorker worker = spawn(stop);
    for (int i = 0; i < 100; ++i)
      ASSERT_TRUE(worker.send([&order, i] { order.push_back(i); }));
    ASSERT_TRUE(worker.send([&] { done.set_value(); }));
  } // dropping the worker closes its queue; the thread still runs what it holds
  done.get_future().get();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(order[i], i);
}

TEST(Worker, StopDropsWhatIsStillQueuedAndSwitchesDeliveryOff) {
  SharedFlag stop = flag();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::promise<bool> seen_stopped;
  std::atomic<bool> late_ran{false};
  auto witness = std::make_shared<int>(0);
  std::weak_ptr<int> dropped = witness;
  {
    TestWorker worker = spawn(stop);
    worker.send([&] {
      EXPECT_FALSE(stopped());
      started.set_value();
      released.wait();
      seen_stopped.set_value(stopped());
    });
    worker.send([&late_ran, witness] { late_ran = true; });
    witness.reset();
    started.get_future().wait();
    stop->store(true); // as stop does: flag first, then the queues close
  }
  EXPECT_FALSE(stopped()); // this thread holds no flag
  release.set_value();
  EXPECT_TRUE(seen_stopped.get_future().get());
  // The queued request is dropped with everything it carries, never run.
  for (int i = 0; i < 1000 && !dropped.expired(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(dropped.expired());
  EXPECT_FALSE(late_ran);
}

TEST(Worker, ClosedQueueRefusesRequests) {
  WorkQueue<int> queue;
  int item = 4;
  EXPECT_TRUE(queue.push(item));
  queue.close();
  int refused = 5;
  EXPECT_FALSE(queue.push(refused));
  EXPECT_EQ(refused, 5);
  EXPECT_EQ(queue.pop(), 4);
  EXPECT_EQ(queue.pop(), std::nullopt);
}

// The main worker's request finishes only once the listing worker's request has run: were both on
// one queue, the listing would wait behind it and the main request would see it missing.
TEST(Worker, ListingRunsWhileTheMainWorkerIsBusy) {
  SharedFlag stop = flag();
  TestWorker listing = spawn(stop);
  TestWorker main = spawn(stop);
  std::promise<void> listed;
  std::shared_future<void> listed_future = listed.get_future().share();
  std::promise<std::string> main_saw;
  main.send([&] {
    bool in_time = listed_future.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    main_saw.set_value(in_time ? "listing ran first" : "listing waited");
  });
  main.send([] {}); // more work behind it
  listing.send([&] { listed.set_value(); });
  EXPECT_EQ(main_saw.get_future().get(), "listing ran first");
}

} // namespace
} // namespace filecourier
