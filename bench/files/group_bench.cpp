// The group build of filecourier over a tree of 100,000 entries, beside `find DIR -printf`
// printing each entry's size and time (one status query per entry) to /dev/null, and beside a
// bare descriptor walk (open, read and one status query per entry, nothing more) of the same tree.
// The build also opens each file to see that it can be read, compares each opened folder with
// what it examined, checks names and place keys and seals a handle per entry. Goal: at most
// 3 times find's time.
#include "macos/walk.h"
#include "platform/system/unique_dir.h"
#include "platform/system/unique_fd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The best of `rounds` runs: the least disturbed by the other work on the machine.
template <class F> double best_of(int rounds, F run) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// The top, 100 folders and 99,899 files: 100,000 entries, as many as one group takes.
constexpr int kFolders = 100;
constexpr int kFiles = 99899;

std::string make_tree(const std::string& parent) {
  std::string top = parent + "/bench-group-" + std::to_string(::getpid());
  for (int f = 0; f < kFolders; ++f) {
    std::string folder = top + "/folder-" + std::to_string(f);
    std::filesystem::create_directories(folder);
    for (int i = f; i < kFiles; i += kFolders) {
      std::string name = folder + "/document-" + std::to_string(i) + ".txt";
      platform::UniqueFd file(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
  }
  return top;
}

// Every entry below the folder open at `at`: read, and one status query each.
std::size_t bare_walk(platform::UniqueFd at) {
  auto dir = platform::directory_stream(std::move(at));
  if (!dir)
    return 0;
  std::size_t count = 0;
  int fd = ::dirfd(dir->get());
  while (const dirent* entry = ::readdir(dir->get())) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..")
      continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    ++count;
    if (S_ISDIR(st.st_mode))
      count += bare_walk(platform::UniqueFd(
          ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
  }
  return count;
}

} // namespace

int main(int argc, char** argv) {
  std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  std::string top = make_tree(parent);
  std::vector<filecourier::Handle> selection = {filecourier::handle_from_path(top)};
  std::atomic<bool> cancel{false};
  std::size_t entries = 0;
  double ours = best_of(5, [&] {
    auto group =
        filecourier::build_group(selection, filecourier::NameRules{.windows = true}, cancel);
    entries = group ? group->entries.size() : 0;
  });
  std::string command = "find '" + top + "' -printf '%s %T@ %p\\n' > /dev/null";
  double find = best_of(5, [&] {
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "find failed\n");
  });
  std::size_t walked = 0;
  double bare = best_of(5, [&] {
    walked = bare_walk(platform::UniqueFd(::open(top.c_str(), O_RDONLY | O_DIRECTORY)));
  });
  std::filesystem::remove_all(top);
  std::printf("bare descriptor walk: %zu entries in %.1f ms\n", walked, bare * 1e3);
  std::printf("find -printf: %.1f ms\n", find * 1e3);
  std::printf("group build: %zu entries in %.1f ms; ratio to find %.2f (goal <= 3), to the bare "
              "walk %.2f\n",
              entries, ours * 1e3, ours / find, ours / bare);
  return entries == 0 ? 1 : 0;
}
