// Listing and handle costs of filecourier, each beside a reference measured in the same run.
//
// Listing: one folder of 100,000 empty files, listed page by page by the engine (a status query
// and the Finder facts per entry, a sealed handle per item), beside `find DIR -maxdepth 1 -printf`
// printing each entry's size and time (one status query per entry) to /dev/null. Goal: at most
// 2 times find's time.
//
// Handles: sealing and opening a path of typical length, beside a bare HMAC-SHA-256 of the same
// bytes under the same kind of key. Goal: at most 1.3 times.
#include "handle_seal.h"
#include "macos/handle.h"
#include "macos/list.h"
#include "platform/system/unique_fd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of `rounds` runs: the least disturbed by the other work on the machine.
template <class F> double best_of(int rounds, F run) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    run();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

struct CountingEvents : filecourier::ListEvents {
  std::size_t items = 0;
  std::size_t pages = 0;
  bool failed = false;
  void page(std::vector<filecourier::NativeEntry> entries, bool) override {
    items += entries.size();
    ++pages;
  }
  void error(filecourier::Failure) override { failed = true; }
};

std::string make_folder(const std::string& parent, int count) {
  std::string dir = parent + "/bench-files-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  for (int i = 0; i < count; ++i) {
    std::string name = dir + "/document-" + std::to_string(i) + ".txt";
    // Only the entry is wanted: the file is closed again at once.
    platform::UniqueFd file(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  }
  return dir;
}

void bench_listing(const std::string& parent) {
  constexpr int kFiles = 100000;
  std::string dir = make_folder(parent, kFiles);
  filecourier::Handle handle = filecourier::handle_from_path(dir);
  std::atomic<bool> cancel{false};
  std::size_t listed = 0;
  double ours = best_of(5, [&] {
    CountingEvents events;
    filecourier::list_folder(handle, cancel, events);
    listed = events.failed ? 0 : events.items;
  });
  std::string command = "find '" + dir + "' -maxdepth 1 -printf '%s %T@ %p\\n' > /dev/null";
  double find = best_of(5, [&] {
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "find failed\n");
  });
  std::filesystem::remove_all(dir);
  std::printf(
      "listing %d files: %zu listed in %.1f ms; find -printf %.1f ms; ratio %.2f (goal <= 2)\n",
      kFiles, listed, ours * 1e3, find * 1e3, ours / find);
}

void bench_handles() {
  constexpr int kRounds = 200000;
  std::string path = "/Users/someone/Documents/Projects/2026/quarterly-report-final.pdf";
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(path.data()),
                                      path.size());
  filecourier::KeyedHmac bare_hmac(filecourier::random_key());
  filecourier::Handle handle = filecourier::handle_from_path(path);
  volatile std::uint8_t sink = 0;

  // Interleaved, best of many short runs: the three see the same load on a shared machine.
  double bare = 1e300, seal = 1e300, open = 1e300;
  for (int round = 0; round < 15; ++round) {
    bare = std::min(bare, best_of(1, [&] {
                      for (int i = 0; i < kRounds; ++i)
                        sink = sink ^ bare_hmac.tag(bytes)[0];
                    }));
    seal = std::min(seal, best_of(1, [&] {
                      for (int i = 0; i < kRounds; ++i)
                        sink = sink ^ filecourier::handle_from_path(path).back();
                    }));
    open = std::min(open, best_of(1, [&] {
                      for (int i = 0; i < kRounds; ++i)
                        sink = sink ^ static_cast<std::uint8_t>(
                                          filecourier::path_from_handle(handle)->size());
                    }));
  }
  auto per = [&](double s) { return s / kRounds * 1e9; };
  std::printf("bare HMAC-SHA-256 of %zu bytes: %.0f ns\n", path.size(), per(bare));
  std::printf("sealing a handle: %.0f ns; ratio %.2f (goal <= 1.3)\n", per(seal), seal / bare);
  std::printf("opening a handle: %.0f ns; ratio %.2f (goal <= 1.3)\n", per(open), open / bare);
}

} // namespace

int main(int argc, char** argv) {
  std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  bench_handles();
  bench_listing(parent);
  return 0;
}
