// A system queue is a short-lived detached thread per block: the framework stand-ins that use it
// answer once, quickly, and keep no state that a thread would have to be joined for.
#include "platform/system/system_queue.h"

#include "platform/system/never_destroyed.h"

#include <mutex>
#include <thread>
#include <vector>

namespace platform {

void dispatch_to_system_queue(std::function<void()> block) {
  std::thread(std::move(block)).detach();
}

void keep_unanswered(std::function<void()> block) {
  struct Kept {
    std::mutex lock;
    std::vector<std::function<void()>> blocks;
  };
  static NeverDestroyed<Kept> kept;
  std::lock_guard guard(kept.value.lock);
  kept.value.blocks.push_back(std::move(block));
}

} // namespace platform
