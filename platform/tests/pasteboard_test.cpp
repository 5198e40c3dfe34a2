// The simulated general pasteboard: its change count, its items in order, the file URLs it
// carries, and many writers at once.
#include "platform/appkit/pasteboard.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace appkit = platform::appkit;
using appkit::FileUrl;

TEST(Pasteboard, ClearContentsRaisesTheCountAndWritesDoNot) {
  sim::testing::SimRoot root;
  auto pasteboard = appkit::Pasteboard::general();
  EXPECT_EQ(pasteboard->change_count(), 0);
  EXPECT_EQ(pasteboard->clear_contents(), 1);
  appkit::PasteboardObject objects[] = {std::string("text"),
                                        FileUrl::file_url_with_path("/a b", false)};
  ASSERT_TRUE(pasteboard->write_objects(objects));
  EXPECT_EQ(pasteboard->change_count(), 1);
  EXPECT_EQ(pasteboard->items(),
            (std::vector<appkit::PasteboardItem>{{"public.utf8-plain-text", "text"},
                                                 {"public.file-url", "file:///a%20b"}}));
  EXPECT_EQ(pasteboard->string_for_type(appkit::kPasteboardTypeString), "text");
  EXPECT_EQ(pasteboard->types(),
            (std::vector<std::string>{"public.utf8-plain-text", "public.file-url"}));
  auto urls = pasteboard->read_file_urls();
  ASSERT_TRUE(urls);
  EXPECT_EQ(urls->at(0).path(), "/a b");
  EXPECT_EQ(pasteboard->clear_contents(), 2);
  EXPECT_FALSE(pasteboard->read_file_urls());
  EXPECT_FALSE(pasteboard->string_for_type(appkit::kPasteboardTypeString));
}

// The count is read from its own file, so a reader never needs the items.
TEST(Pasteboard, CountIsReadWithoutTheItems) {
  sim::testing::SimRoot root;
  root.write_file("/sim/pasteboard/changeCount", "9223372036854775806");
  root.write_file("/sim/pasteboard/items.json", "not json");
  auto pasteboard = appkit::Pasteboard::general();
  EXPECT_EQ(pasteboard->change_count(), 9223372036854775806);
  EXPECT_TRUE(pasteboard->items().empty());
  EXPECT_EQ(pasteboard->clear_contents(), 9223372036854775807);
  EXPECT_EQ(pasteboard->clear_contents(), 9223372036854775807) << "the count never wraps";
}

// Processes that clear at once each raise the count: none of their changes is lost.
TEST(Pasteboard, EveryProcessChangeCounts) {
  sim::testing::SimRoot root;
  constexpr int kProcesses = 4, kClears = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto pasteboard = appkit::Pasteboard::general();
      for (int i = 0; i < kClears; ++i) {
        pasteboard->clear_contents();
        appkit::PasteboardObject text[] = {std::to_string(p)};
        pasteboard->write_objects(text);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(appkit::Pasteboard::general()->change_count(), kProcesses * kClears);
}

// Another application's copy is seen whole: once a reader finds the count raised, the items of
// that copy are there, so a poll between its clearing and its writing cannot miss it.
TEST(Pasteboard, CopyIsSeenWhole) {
  sim::testing::SimRoot root;
  constexpr int kCopies = 1000;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto pasteboard = appkit::Pasteboard::general();
    for (int i = 0; i < kCopies; ++i) {
      appkit::PasteboardObject text[] = {std::to_string(i)};
      if (!pasteboard->clear_and_write(text))
        ::_exit(1);
    }
    ::_exit(0);
  }
  auto pasteboard = appkit::Pasteboard::general();
  int empty_after_a_copy = 0, status = 0;
  for (bool ended = false; !ended;) {
    ended = ::waitpid(child, &status, WNOHANG) != 0;
    if (pasteboard->change_count() > 0 && pasteboard->items().empty())
      ++empty_after_a_copy;
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(pasteboard->change_count(), kCopies);
  EXPECT_EQ(empty_after_a_copy, 0);
}

struct UrlCase {
  const char* name;
  const char* path;
  bool folder;
  const char* url;
};

TEST(FileUrl, EncodesThePathAsNsurlDoes) {
  const UrlCase cases[] = {
      {"plain", "/tmp/a.txt", false, "file:///tmp/a.txt"},
      {"folder", "/tmp/F", true, "file:///tmp/F/"},
      {"root", "/", true, "file:///"},
      {"reserved", "/a b/%#?é", false, "file:///a%20b/%25%23%3F%C3%A9"},
  };
  for (const auto& c : cases) {
    FileUrl url = FileUrl::file_url_with_path(c.path, c.folder);
    EXPECT_EQ(url.absolute_string(), c.url) << c.name;
    EXPECT_EQ(url.path(), c.path) << c.name;
    EXPECT_EQ(FileUrl::file_url_with_string(c.url), url) << c.name;
  }
  EXPECT_EQ(FileUrl::file_url_with_string("file://localhost/x%41")->path(), "/xA");
  for (const char* bad : {"http://host/x", "file:relative", "file:///bad%4", "file:///x?y"})
    EXPECT_FALSE(FileUrl::file_url_with_string(bad)) << bad;
}

} // namespace
