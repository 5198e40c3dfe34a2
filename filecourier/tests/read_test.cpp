// Describing a folder: its name, where it lies and where it really is.
#include "macos/handle.h"
#include "macos/read.h"
#include "sim/testing/sim_root.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace filecourier {
namespace {

TEST(Describe, Root) {
  auto d = describe(handle_from_path("/"));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->name, "/");
  EXPECT_EQ(d->location, "/");
  EXPECT_FALSE(d->lands_in);
  EXPECT_FALSE(d->really_at);
}

TEST(Describe, LinksOnTheWay) {
  sim::testing::SimRoot sim;
  // The root itself may lie behind a link (/tmp): resolve it once for the expectations.
  std::string real = std::filesystem::canonical(sim.path()).string();
  std::filesystem::create_directories(real + "/real/inner");
  ::symlink("real", (real + "/link").c_str());

  auto plain = describe(handle_from_path(real + "/real/inner"));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->name, "inner");
  EXPECT_EQ(plain->location, real + "/real/inner");
  EXPECT_FALSE(plain->lands_in);
  EXPECT_FALSE(plain->really_at);

  auto link = describe(handle_from_path(real + "/link"));
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->name, "link");
  EXPECT_EQ(link->lands_in, real + "/real");
  EXPECT_FALSE(link->really_at);

  auto under = describe(handle_from_path(real + "/link/inner"));
  ASSERT_TRUE(under.has_value());
  EXPECT_EQ(under->lands_in, real + "/real/inner");
  EXPECT_EQ(under->really_at, real + "/real/inner");

  // A missing item is still described; its parent resolves.
  auto missing = describe(handle_from_path(real + "/link/gone\xff"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->name, "gone\xEF\xBF\xBD");
  EXPECT_FALSE(missing->lands_in);
  EXPECT_EQ(missing->really_at, real + "/real/gone\xEF\xBF\xBD");
}

TEST(Describe, RefusedHandle) {
  auto d = describe(Handle(5, 1));
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error(), "the handle was not issued by this computer");
}

} // namespace
} // namespace filecourier
