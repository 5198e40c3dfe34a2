// A worker: one detached thread fed by an unbounded first-in, first-out queue. The `Worker` value
// is the sending side; dropping it closes the queue, and the thread still runs what was queued
// before, unless the instance's stop flag is up, in which case it drops the rest and ends.
#pragma once

#include "entry.h"
#include "platform/system/fatal.h"
#include "stopping.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace filecourier {

template <class T> class WorkQueue {
public:
  /// False when the queue no longer takes items; `item` is then left as it was.
  bool push(T& item) {
    {
      std::lock_guard guard(lock_);
      if (closed_)
        return false;
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
    return true;
  }

  void close() {
    {
      std::lock_guard guard(lock_);
      closed_ = true;
    }
    ready_.notify_one();
  }

  /// The next item, waiting while there is none; none once the queue is closed and empty.
  std::optional<T> pop() {
    std::unique_lock guard(lock_);
    ready_.wait(guard, [&] { return closed_ || !items_.empty(); });
    if (items_.empty())
      return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<T> items_;
  bool closed_ = false;
};

/// `State` is the worker's own state, made on its thread from the stop flag and the cancel map;
/// `handle` runs one request to its end.
template <class Request, class State> class Worker {
public:
  using Handler = std::function<void(State&, Request&&)>;

  static Worker spawn(SharedFlag stop, std::shared_ptr<CancelMap> cancels, Handler handle) {
    auto queue = std::make_shared<WorkQueue<Request>>();
    try {
      std::thread([queue, stop, cancels, handle = std::move(handle)]() mutable {
        run(*queue, std::move(stop), std::move(cancels), handle);
      }).detach();
    } catch (const std::system_error& e) {
      platform::fatal(std::string("cannot start a worker thread: ") + e.what());
    }
    return Worker(std::move(queue));
  }

  Worker(Worker&&) noexcept = default;
  Worker& operator=(Worker&&) noexcept = default;
  ~Worker() {
    if (queue_)
      queue_->close();
  }

  /// False when the queue no longer takes requests; the request is then dropped.
  bool send(Request request) { return queue_->push(request); }

private:
  explicit Worker(std::shared_ptr<WorkQueue<Request>> queue) : queue_(std::move(queue)) {}

  static void run(WorkQueue<Request>& queue, SharedFlag stop, std::shared_ptr<CancelMap> cancels,
                  Handler& handle) {
    set_stopping(stop);
    {
      State state(stop, std::move(cancels));
      while (std::optional<Request> request = queue.pop()) {
        if (stop->load())
          break; // this request and the rest go with the queue
        // Each request runs in its own autorelease pool: a scope here.
        handle(state, std::move(*request));
      }
    } // the state goes first: what it discards delivers nothing, the stop flag being up
    set_stopping(nullptr);
  }

  std::shared_ptr<WorkQueue<Request>> queue_;
};

} // namespace filecourier
