// Sealing paths into handles and opening them again, with the three refusals.
#include "handle_seal.h"
#include "macos/handle.h"

#include <gtest/gtest.h>
#include <string>

namespace filecourier {
namespace {

const std::string kNotIssued = "the handle was not issued by this computer";
const std::string kNotSince =
    "the handle was not issued by this computer, or not since it last started";

std::string refusal(const Handle& handle) {
  auto path = path_from_handle(handle);
  EXPECT_FALSE(path.has_value());
  if (path)
    return "accepted";
  EXPECT_EQ(path.error().category(), IoCategory::InvalidInput);
  EXPECT_EQ(path.error().os_error(), 0);
  EXPECT_EQ(from_io(path.error()).kind, Kind::Other);
  return path.error().text();
}

TEST(Hmac, Rfc4231Case2) {
  HandleKey key{}; // "Jefe", zero-padded as HMAC pads every short key
  key[0] = 'J', key[1] = 'e', key[2] = 'f', key[3] = 'e';
  std::string data = "what do ya want for nothing?";
  Tag tag = hmac(key, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
  std::string hex;
  for (std::uint8_t b : tag) {
    static const char* digits = "0123456789abcdef";
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  EXPECT_EQ(hex, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(RandomKey, KeysDiffer) { EXPECT_NE(random_key(), random_key()); }

TEST(Handle, SealsAndOpensRawBytes) {
  for (std::string path : {std::string("/Users/me/a file"), std::string("/tmp/\xff\xfe bad"),
                           std::string(), std::string("with\0nul", 8)}) {
    Handle handle = handle_from_path(path);
    ASSERT_EQ(handle.size(), path.size() + 32);
    EXPECT_EQ(std::string(handle.begin(), handle.begin() + path.size()), path);
    auto back = path_from_handle(handle);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, path);
  }
}

TEST(Handle, LengthRefusals) {
  // Too long even with a right tag: 32737 path bytes make a 32769-byte handle.
  Handle too_long = handle_from_path(std::string(32737, 'a'));
  ASSERT_EQ(too_long.size(), 32769u);
  EXPECT_EQ(refusal(too_long), "the handle is too long");
  Handle longest = handle_from_path(std::string(32736, 'a'));
  EXPECT_TRUE(path_from_handle(longest).has_value());

  Handle empty_seal = handle_from_path("");
  EXPECT_EQ(refusal(Handle(empty_seal.begin(), empty_seal.begin() + 31)), kNotIssued);
  EXPECT_EQ(refusal(Handle()), kNotIssued);
  // 32 bytes that are not the seal of the empty path.
  EXPECT_EQ(refusal(Handle(32, 0)), kNotSince);
}

TEST(Handle, EveryChangedBitIsRefused) {
  Handle handle = handle_from_path("/a/b");
  for (std::size_t i = 0; i < handle.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      Handle changed = handle;
      changed[i] ^= static_cast<std::uint8_t>(1u << bit);
      EXPECT_EQ(refusal(changed), kNotSince) << "byte " << i << " bit " << bit;
    }
}

TEST(Handle, NewKeyRefusesEarlierHandles) {
  Handle before = handle_from_path("/a");
  replace_handle_key();
  EXPECT_EQ(refusal(before), kNotSince);
  Handle after = handle_from_path("/a");
  EXPECT_NE(before, after);
  EXPECT_TRUE(path_from_handle(after).has_value());
}

} // namespace
} // namespace filecourier
