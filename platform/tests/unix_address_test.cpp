#include "platform/system/unix_address.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr std::size_t kRoom = sizeof(sockaddr_un::sun_path);
constexpr std::size_t kOffset = offsetof(sockaddr_un, sun_path);

TEST(UnixAddress, HoldsThePathWithItsTerminatorInTheLength) {
  auto address = platform::unix_address("/private/var/run/x.sock");
  ASSERT_TRUE(address);
  EXPECT_EQ(address->address.sun_family, AF_UNIX);
  EXPECT_EQ(std::string(address->address.sun_path), "/private/var/run/x.sock");
  EXPECT_EQ(address->length, kOffset + 23 + 1);
}

TEST(UnixAddress, TakesTheLongestPathThatFitsAndRefusesOneByteMore) {
  EXPECT_TRUE(platform::unix_address(std::string(kRoom - 1, 'a')));
  EXPECT_FALSE(platform::unix_address(std::string(kRoom, 'a')));
}

TEST(UnixAddress, RefusesAnEmptyPathAndOneHoldingANul) {
  EXPECT_FALSE(platform::unix_address(""));
  EXPECT_FALSE(platform::unix_address(std::string("/tmp/a\0b", 8)));
}

TEST(UnixAddress, AbstractNameStartsWithANulAndCountsNoTerminator) {
  auto address = platform::abstract_unix_address("zol-test");
  ASSERT_TRUE(address);
  EXPECT_EQ(address->address.sun_path[0], '\0');
  EXPECT_EQ(std::string(address->address.sun_path + 1), "zol-test");
  EXPECT_EQ(address->length, kOffset + 1 + 8);
  EXPECT_TRUE(platform::abstract_unix_address(std::string(kRoom - 1, 'a')));
  EXPECT_FALSE(platform::abstract_unix_address(std::string(kRoom, 'a')));
}

} // namespace
