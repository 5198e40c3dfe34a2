// Whole numbers from JavaScript and how numbers are written in the frame's messages.
#include "addon_frame/number_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace addon_frame {
namespace {

constexpr double kId = 4294967295.0;
constexpr double kOffset = 9007199254740991.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(WholeNumber, Accepts) {
  EXPECT_EQ(whole_number(0.0, kId), 0u);
  EXPECT_EQ(whole_number(-0.0, kId), 0u);
  EXPECT_EQ(whole_number(kId, kId), 4294967295u);
  EXPECT_EQ(whole_number(kOffset, kOffset), 9007199254740991u);
  EXPECT_EQ(whole_number(17.0, kId), 17u);
}

TEST(WholeNumber, Refuses) {
  for (double v : {4294967296.0, -1.0, 0.5, std::nan(""), kInf, -kInf})
    EXPECT_FALSE(whole_number(v, kId)) << v;
  EXPECT_FALSE(whole_number(9007199254740992.0, kOffset));
}

TEST(NumberText, ShortestPlainDecimals) {
  struct Case {
    double value;
    std::string text;
  } cases[] = {{1.5, "1.5"},
               {-1, "-1"},
               {0.5, "0.5"},
               {4294967296.0, "4294967296"},
               {4294967295.0, "4294967295"},
               {9007199254740992.0, "9007199254740992"},
               {0.1, "0.1"},
               {1e21, "1000000000000000000000"},
               {1e-7, "0.0000001"},
               // The fewest digits that read back, not the double's exact value.
               {1e23, "100000000000000000000000"},
               {1152921504606846976.0, "1152921504606847000"},
               {-18446744073709551616.0, "-18446744073709552000"},
               {1e21 + 262144, "1000000000000000300000"},
               {1.25e-5, "0.0000125"},
               {5e-324, "0." + std::string(323, '0') + "5"},
               {123.456, "123.456"},
               {std::nan(""), "NaN"},
               {kInf, "inf"},
               {-kInf, "-inf"}};
  for (const Case& c : cases)
    EXPECT_EQ(number_text(c.value), c.text);
  EXPECT_EQ(number_text(std::numeric_limits<double>::max()).size(), 309u);
}

} // namespace
} // namespace addon_frame
