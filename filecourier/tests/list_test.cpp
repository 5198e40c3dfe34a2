// Listing the roots and folders of the simulated Mac, page by page.
#include "macos/list.h"
#include "platform/system/paths.h"
#include "platform/system/unique_fd.h"
#include "sim/testing/sim_root.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace filecourier {
namespace {

struct Recorder : ListEvents {
  std::vector<std::vector<NativeEntry>> pages;
  std::vector<bool> lasts;
  std::optional<Failure> failure;
  std::function<void()> after_page;

  void page(std::vector<NativeEntry> items, bool last) override {
    pages.push_back(std::move(items));
    lasts.push_back(last);
    if (after_page)
      after_page();
  }
  void error(Failure f) override { failure = std::move(f); }

  std::vector<NativeEntry> all() const {
    std::vector<NativeEntry> out;
    for (const auto& p : pages)
      out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

class ListTest : public ::testing::Test {
protected:
  sim::testing::SimRoot sim;
  std::atomic<bool> cancel{false};

  std::string folder(const std::string& relative) {
    std::filesystem::create_directories(sim.at(relative));
    return sim.at(relative);
  }
  Recorder list(const std::string& path) {
    Recorder r;
    list_folder(handle_from_path(path), cancel, r);
    return r;
  }
  static const NativeEntry* find(const std::vector<NativeEntry>& items, std::string_view display) {
    for (const NativeEntry& e : items)
      if (e.display_name == display)
        return &e;
    return nullptr;
  }
};

TEST_F(ListTest, EmptyFolderGivesOneEmptyLastPage) {
  Recorder r = list(folder("/empty"));
  EXPECT_FALSE(r.failure);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_TRUE(r.pages[0].empty()); // "." and ".." are never items
  EXPECT_TRUE(r.lasts[0]);
}

TEST_F(ListTest, FourHundredEntriesGiveTwoFullPagesAndAnEmptyLast) {
  std::string dir = folder("/many");
  for (int i = 0; i < 400; ++i)
    sim.write_file("/many/f" + std::to_string(i), "x");
  Recorder r = list(dir);
  ASSERT_EQ(r.pages.size(), 3u);
  EXPECT_EQ(r.pages[0].size(), 200u);
  EXPECT_EQ(r.pages[1].size(), 200u);
  EXPECT_EQ(r.pages[2].size(), 0u);
  EXPECT_EQ(r.lasts, (std::vector<bool>{false, false, true}));
  std::set<std::string> names;
  for (const NativeEntry& e : r.all())
    names.insert(*e.name);
  EXPECT_EQ(names.size(), 400u);
}

TEST_F(ListTest, ItemsAndTheirFacts) {
  std::string dir = folder("/items");
  sim.write_file("/items/file.txt", "hello");
  sim.write_file("/items/.hidden", "h");
  folder("/items/sub");
  ::symlink("sub", (dir + "/to-sub").c_str());
  ::symlink("nowhere-at-all", (dir + "/dangling").c_str());
  sim.write_file("/items/old", "o");
  struct timespec times[2] = {{-86400, 0}, {-86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/old").c_str(), times, 0), 0);
  sim.write_file("/items/bad\xff"
                 "name",
                 "b");
  sim.write_file("/items/.bad\xff", "b");
  struct timespec stamp[2] = {{1700000000, 987654321}, {1700000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/file.txt").c_str(), stamp, 0), 0);

  Recorder r = list(dir);
  ASSERT_FALSE(r.failure);
  std::vector<NativeEntry> items = r.all();
  EXPECT_EQ(items.size(), 6u);
  EXPECT_FALSE(find(items, ".hidden"));

  const NativeEntry* file = find(items, "file.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, "file");
  EXPECT_EQ(file->size, 5u);
  EXPECT_EQ(file->modified, 1700000000987.0);
  EXPECT_FALSE(file->can_enumerate);
  EXPECT_FALSE(file->is_cloud_placeholder);
  EXPECT_EQ(file->name, "file.txt");
  EXPECT_EQ(path_from_handle(file->handle).value(), dir + "/file.txt");

  for (const char* name : {"sub", "to-sub"}) {
    const NativeEntry* d = find(items, name);
    ASSERT_TRUE(d) << name;
    EXPECT_EQ(d->kind, "directory");
    EXPECT_FALSE(d->size);
    EXPECT_TRUE(d->can_enumerate);
  }
  const NativeEntry* dangling = find(items, "dangling");
  ASSERT_TRUE(dangling);
  EXPECT_EQ(dangling->kind, "file");
  EXPECT_EQ(dangling->size, std::string("nowhere-at-all").size()); // the link's own size

  const NativeEntry* old = find(items, "old");
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->modified);

  // No URL for a name that is not UTF-8: the dot rule decides, and the name is left out.
  const NativeEntry* bad = find(items, "bad\xEF\xBF\xBDname");
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->name);
  EXPECT_EQ(path_from_handle(bad->handle).value(), dir + "/bad\xff"
                                                         "name");
}

TEST_F(ListTest, CancelAfterTwoPages) {
  std::string dir = folder("/long");
  for (int i = 0; i < 500; ++i)
    sim.write_file("/long/f" + std::to_string(i), "");
  Recorder r;
  r.after_page = [&] {
    if (r.pages.size() == 2)
      cancel = true;
  };
  list_folder(handle_from_path(dir), cancel, r);
  EXPECT_EQ(r.lasts, (std::vector<bool>{false, false}));
  ASSERT_TRUE(r.failure);
  EXPECT_EQ(r.failure->kind, Kind::Cancelled);
  EXPECT_EQ(r.failure->message, "cancelled");
}

TEST_F(ListTest, Errors) {
  sim.write_file("/plain", "x");
  struct Case {
    Handle handle;
    Kind kind;
    std::string message;
  } cases[] = {
      {handle_from_path(sim.at("/plain")), Kind::Other, "Not a directory (os error 20)"},
      {handle_from_path(sim.at("/missing")), Kind::NotFound,
       "No such file or directory (os error 2)"},
      {handle_from_path(std::string(300, 'n')), Kind::InvalidPath,
       "File name too long (os error 36)"},
      {Handle(10, 0), Kind::Other, "the handle was not issued by this computer"},
      {Handle(40, 0), Kind::Other,
       "the handle was not issued by this computer, or not since it last started"},
  };
  for (const Case& c : cases) {
    Recorder r;
    list_folder(c.handle, cancel, r);
    EXPECT_TRUE(r.pages.empty());
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->kind, c.kind);
    EXPECT_EQ(r.failure->message, c.message);
  }
}

// The descriptor through which the listing reads `folder` is made to name a plain file after the
// first page, so the next read of the folder fails (ENOTDIR) part-way. That failure must reach the
// error callback, not end the listing as if the folder were complete.
TEST_F(ListTest, ReadFailingPartWayIsAnErrorNeverALastPage) {
  std::string dir = folder("/part");
  for (int i = 0; i < 3000; ++i) // more than one read of the folder returns
    sim.write_file("/part/f" + std::to_string(i), "");
  sim.write_file("/plain", "x");
  platform::UniqueFd plain(::open(sim.at("/plain").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(plain.get(), 0);
  std::string real = std::filesystem::canonical(dir).string();
  Recorder r;
  bool swapped = false;
  r.after_page = [&] {
    if (r.pages.size() != 1)
      return;
    for (const auto& link : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (std::filesystem::read_symlink(link.path(), ec) == real) {
        int fd = std::stoi(link.path().filename().string());
        swapped = ::dup2(plain.get(), fd) == fd;
        return;
      }
    }
  };
  list_folder(handle_from_path(dir), cancel, r);
  ASSERT_TRUE(swapped);
  ASSERT_FALSE(r.pages.empty());
  EXPECT_EQ(r.lasts.back(), false);
  ASSERT_TRUE(r.failure);
  EXPECT_EQ(r.failure->kind, Kind::Other);
  EXPECT_EQ(r.failure->message, "Not a directory (os error 20)");
}

TEST_F(ListTest, RootsAreTheHomeAndTheNamedVolumes) {
  std::string home = platform::home_directory();
  std::filesystem::create_directories(home);
  folder("/Volumes/Data");
  sim.set_state("volumes", "[{\"path\":\"" + sim.at("/Volumes/Data") +
                               "\",\"name\":\"My Data\"},{\"path\":\"/\"},{\"name\":\"x\"}]");
  Recorder r;
  list_roots(r);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_TRUE(r.lasts[0]);
  const std::vector<NativeEntry>& items = r.pages[0];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, "directory");
  EXPECT_EQ(items[0].display_name, std::filesystem::path(home).filename().string());
  EXPECT_EQ(path_from_handle(items[0].handle).value(), home);
  EXPECT_EQ(items[1].kind, "drive");
  EXPECT_EQ(items[1].display_name, "My Data");
  EXPECT_EQ(path_from_handle(items[1].handle).value(), sim.at("/Volumes/Data"));
  EXPECT_EQ(items[2].display_name, "/"); // no name: the path
  for (const NativeEntry& e : items) {
    EXPECT_TRUE(e.can_enumerate);
    EXPECT_FALSE(e.size);
    EXPECT_FALSE(e.modified);
    EXPECT_FALSE(e.name);
  }
}

TEST_F(ListTest, RootsWithoutAHomeFolder) {
  sim.set_state("volumes", "[]");
  Recorder r;
  list_roots(r);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_TRUE(r.pages[0].empty());
}

} // namespace
} // namespace filecourier
