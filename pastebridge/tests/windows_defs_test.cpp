// The file group descriptor byte for byte: records as this Mac writes them, blobs of a peer as
// they are read back, and the UTF-16 names both ways.
#include "common/windows_defs.h"
#include "sim/testing/case_name.h"

#include <gtest/gtest.h>

namespace pastebridge::windows_defs {
namespace {

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

TEST(WindowsDefs, RecordHoldsFlagsAttributesSizeAndNameAtTheirOffsets) {
  std::vector<std::uint16_t> name = utf16_of("F\\a.txt");
  Record record = make_record(false, 0x123456789ull, name);
  EXPECT_EQ(u32_at(record, 0), 0x80000044u);
  EXPECT_EQ(u32_at(record, 36), 0u);
  EXPECT_EQ(u32_at(record, 64), 0x1u);
  EXPECT_EQ(u32_at(record, 68), 0x23456789u);
  EXPECT_EQ(record[72], 'F');
  EXPECT_EQ(record[73], 0);
  EXPECT_EQ(record[74], '\\');
  EXPECT_EQ(name_units(record), name);
  EXPECT_EQ(declared_size(record), 0x123456789ull);
  // Every byte outside the written fields is zero.
  for (std::size_t at = 4; at < 36; ++at)
    EXPECT_EQ(record[at], 0) << at;
  for (std::size_t at = 40; at < 64; ++at)
    EXPECT_EQ(record[at], 0) << at;
  for (std::size_t at = 72 + 2 * name.size(); at < kRecordSize; ++at)
    EXPECT_EQ(record[at], 0) << at;
  EXPECT_TRUE(is_folder(make_record(true, 0, name)));
  EXPECT_EQ(u32_at(make_record(true, 0, name), 36), 0x10u);
}

TEST(WindowsDefs, EmptyGroupIsACountAndOneZeroRecord) {
  std::vector<std::uint8_t> blob = make_blob({});
  ASSERT_EQ(blob.size(), 596u);
  EXPECT_EQ(std::count(blob.begin(), blob.end(), 0), 596);
  auto back = parse_blob(blob);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->empty());
}

struct BlobCase {
  const char* name;
  std::size_t size;
  std::uint32_t count;
  bool accepted;
};

class PeerBlob : public ::testing::TestWithParam<BlobCase> {};

TEST_P(PeerBlob, IsRefusedWhenShorterThanItsCount) {
  std::vector<std::uint8_t> blob(GetParam().size, 0);
  if (blob.size() >= 4)
    blob[0] = static_cast<std::uint8_t>(GetParam().count);
  auto records = parse_blob(blob);
  EXPECT_EQ(records.has_value(), GetParam().accepted);
  if (records) {
    EXPECT_EQ(records->size(), GetParam().count);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowsDefs, PeerBlob,
                         ::testing::Values(BlobCase{"three_bytes", 3, 0, false},
                                           BlobCase{"count_only", 4, 0, true},
                                           BlobCase{"two_said_one_held", 596, 2, false},
                                           BlobCase{"one_with_trailing_bytes", 600, 1, true},
                                           BlobCase{"two_held", 4 + 2 * 592, 2, true}),
                         sim::testing::CaseName{});

TEST(WindowsDefs, NamesTravelAsUtf16) {
  // "é" is one unit, "😀" a surrogate pair; a bad UTF-8 byte becomes U+FFFD.
  EXPECT_EQ(utf16_of("é😀\xff"), (std::vector<std::uint16_t>{0xE9, 0xD83D, 0xDE00, 0xFFFD}));
  std::vector<std::uint16_t> units{'a', 0xD83D, 0xDE00, 0xDC00, 'b'};
  EXPECT_EQ(utf8_of(units), "a😀\xEF\xBF\xBD"
                            "b");
}

TEST(WindowsDefs, NameWithoutZeroUnitIsReadWhole) {
  std::vector<std::uint8_t> blob(4 + 592, 0);
  blob[0] = 1;
  for (std::size_t i = 0; i < kNameUnits; ++i)
    blob[4 + 72 + 2 * i] = 'x';
  auto records = parse_blob(blob);
  ASSERT_TRUE(records);
  EXPECT_EQ(name_units((*records)[0]).size(), kNameUnits);
}

} // namespace
} // namespace pastebridge::windows_defs
