// The process table from /proc: each numeric entry is a process, its "exe" link the executable.
//
// Reading an "exe" link costs the kernel far more than listing the process (a path walk and an
// access check each), and listing /proc is slow too for a large table. So /proc is listed in small
// batches, and a few link readers take each batch as soon as it is listed, while the listing goes
// on: the snapshot takes little more than the listing itself.
#include "platform/system/process_table.h"

#include "platform/system/unique_fd.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <string_view>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

std::optional<pid_t> pid_of(std::string_view name) {
  pid_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid <= 0)
    return std::nullopt;
  return pid;
}

std::optional<std::string> executable_path(int proc, pid_t pid) {
  char link[32];
  std::snprintf(link, sizeof link, "%d/exe", int(pid));
  char target[PATH_MAX];
  ssize_t length = ::readlinkat(proc, link, target, sizeof target);
  if (length < 0 || std::size_t(length) >= sizeof target)
    return std::nullopt;
  return std::string(target, std::size_t(length));
}

/// The layout of one record that getdents64 writes.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Lists /proc one getdents64 buffer at a time: a batch of about a hundred processes. False at
// the end of the listing or on a failure (the batch is then empty).
bool list_next_batch(int proc, std::vector<ProcessTableEntry>& batch) {
  alignas(LinuxDirent64) char buffer[4096];
  long length = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
  if (length <= 0)
    return false;
  for (long at = 0; at < length;) {
    const auto* record = reinterpret_cast<const LinuxDirent64*>(buffer + at);
    if (std::optional<pid_t> pid = pid_of(record->d_name))
      batch.push_back(ProcessTableEntry{.pid = *pid, .executable_path = std::nullopt});
    at += record->d_reclen;
  }
  return true;
}

// The batches listed so far, which the link readers take one at a time, in order.
class BatchQueue {
public:
  /// Adds a listed batch for the readers.
  void push(std::vector<ProcessTableEntry> batch) {
    {
      std::lock_guard guard(lock_);
      batches_.push_back(std::move(batch));
    }
    ready_.notify_one();
  }
  /// Says that the listing is over: the readers end once every batch is taken.
  void close() {
    {
      std::lock_guard guard(lock_);
      closed_ = true;
    }
    ready_.notify_all();
  }
  /// The next batch not taken yet (its element stays in place while others are pushed), or none
  /// once the listing is over and all are taken.
  std::vector<ProcessTableEntry>* take() {
    std::unique_lock guard(lock_);
    ready_.wait(guard, [this] { return taken_ < batches_.size() || closed_; });
    if (taken_ == batches_.size())
      return nullptr;
    return &batches_[taken_++];
  }
  /// Every process, in the listing's order (once the readers have ended).
  std::vector<ProcessTableEntry> joined() {
    std::vector<ProcessTableEntry> all;
    for (std::vector<ProcessTableEntry>& batch : batches_)
      std::move(batch.begin(), batch.end(), std::back_inserter(all));
    return all;
  }

private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::vector<ProcessTableEntry>> batches_; // a deque: pushing moves no element
  std::size_t taken_ = 0;
  bool closed_ = false;
};

constexpr unsigned kLinkReaders = 8;

} // namespace

std::vector<ProcessTableEntry> process_table_snapshot(bool with_paths) {
  UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc)
    return {};
  BatchQueue queue;
  std::vector<std::thread> readers;
  if (with_paths) {
    unsigned count = std::min(kLinkReaders, std::max(1U, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < count; ++i)
      readers.emplace_back([&queue, fd = proc.get()] {
        while (std::vector<ProcessTableEntry>* batch = queue.take())
          for (ProcessTableEntry& entry : *batch)
            entry.executable_path = executable_path(fd, entry.pid);
      });
  }
  for (;;) {
    std::vector<ProcessTableEntry> batch;
    bool more = list_next_batch(proc.get(), batch);
    if (!batch.empty())
      queue.push(std::move(batch));
    if (!more)
      break;
  }
  queue.close();
  for (std::thread& reader : readers)
    reader.join();
  return queue.joined();
}

} // namespace platform
