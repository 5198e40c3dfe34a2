// The fixed text metrics that make layouts exact: 7 points a character, 20 a line, greedy
// wrapping at spaces, and a button's fitting width.
#include "platform/appkit/button.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/text_metrics.h"

#include <gtest/gtest.h>

namespace {

namespace ak = platform::appkit;
namespace metrics = platform::appkit::metrics;
using Lines = std::vector<std::string>;

TEST(TextMetrics, WrapsGreedilyAtSpacesAndBreaksLongWordsAtTheWidth) {
  struct Case {
    const char* text;
    double width;
    Lines lines;
  };
  const Case cases[] = {
      {"one two three", 91, {"one two three"}},       // 13 characters fit in 13 x 7
      {"one two three", 90, {"one two", "three"}},    // 12 do not: the break is at a space
      {"one two three", 49, {"one two", "three"}},    // "one two" is exactly 7 characters
      {"one two three", 48, {"one", "two", "three"}}, //
      {"abcdefghij", 28, {"abcd", "efgh", "ij"}},     // longer than a line: broken at the width
      {"ab abcdefghij", 28, {"ab", "abcd", "efgh", "ij"}},
      {"", 100, {""}},
      {"first\nsecond line", 70, {"first", "second", "line"}},
      {"\xC3\xA9t\xC3\xA9 \xC3\xA0", 21, {"\xC3\xA9t\xC3\xA9", "\xC3\xA0"}}, // scalars, not bytes
      {"xy", 3, {"x", "y"}}, // at least one character a line
  };
  for (const Case& c : cases)
    EXPECT_EQ(metrics::wrap_lines(c.text, c.width), c.lines) << c.text << " at " << c.width;
}

TEST(TextMetrics, LabelsAndButtonsMeasureWithTheFixedMetrics) {
  auto wrapping = ak::NSTextField::wrapping_label_with_string("one two three");
  EXPECT_EQ(wrapping->cell()->cell_size_for_bounds(ak::NSMakeRect(0, 0, 90, 1e308)),
            (ak::NSSize{49, 40}));
  EXPECT_EQ(wrapping->cell()->cell_size_for_bounds(ak::NSMakeRect(0, 0, 876, 1e308)),
            (ak::NSSize{91, 20}));
  auto label = ak::NSTextField::label_with_string("one two three");
  EXPECT_EQ(label->cell()->cell_size_for_bounds(ak::NSMakeRect(0, 0, 20, 20)),
            (ak::NSSize{91, 20})); // a plain label does not wrap
  auto button = ak::NSButton::button_with_title("Rename", {}, nullptr);
  EXPECT_EQ(button->fitting_size(), (ak::NSSize{6 * 7 + 28, 32}));
  EXPECT_EQ(ak::NSButton::button_with_title("", {}, nullptr)->fitting_size().width, 28);
}

TEST(TextMetrics, Utf16OffsetsCountSurrogatePairsAsTwo) {
  std::string text = "a\xF0\x9F\x98\x80"
                     "b"; // a, U+1F600, b
  EXPECT_EQ(metrics::utf16_length(text), 4u);
  EXPECT_EQ(metrics::character_count(text), 3u);
  EXPECT_EQ(metrics::utf8_offset(text, 1), 1u);
  EXPECT_EQ(metrics::utf8_offset(text, 2), 1u); // inside the pair: the start of its character
  EXPECT_EQ(metrics::utf8_offset(text, 3), 5u);
  EXPECT_EQ(metrics::utf8_offset(text, 99), 6u);
}

} // namespace
