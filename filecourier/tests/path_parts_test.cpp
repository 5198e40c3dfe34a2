// The last component and parent of a path.
#include "path_parts.h"

#include <gtest/gtest.h>

namespace filecourier {
namespace {

TEST(PathParts, LastAndParent) {
  struct Case {
    const char* path;
    const char* last;   // null: none
    const char* parent; // null: none
  } cases[] = {
      {"/", nullptr, nullptr}, {"", nullptr, nullptr},   {"/a", "a", "/"},
      {"/a/b", "b", "/a"},     {"/a/b/", "b", "/a"},     {"/a/b/.", "b", "/a"},
      {"/a//b", "b", "/a"},    {"/a/..", nullptr, "/a"}, {"a", "a", ""},
      {"a/b", "b", "a"},
  };
  for (const Case& c : cases) {
    auto last = last_component(c.path);
    auto parent = parent_of(c.path);
    EXPECT_EQ(last ? std::string(*last) : "none", c.last ? c.last : "none") << c.path;
    EXPECT_EQ(parent ? std::string(*parent) : "none", c.parent ? c.parent : "none") << c.path;
  }
  EXPECT_EQ(join_path("/", "a"), "/a");
  EXPECT_EQ(join_path("/x", "a"), "/x/a");
}

} // namespace
} // namespace filecourier
