#include "numbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace folderpane;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Int32Of, TruncatesAndSaturates) {
  EXPECT_EQ(int32_of(2.9), 2);
  EXPECT_EQ(int32_of(-2.9), -2);
  EXPECT_EQ(int32_of(1e10), INT32_MAX);
  EXPECT_EQ(int32_of(-1e10), INT32_MIN);
  EXPECT_EQ(int32_of(-kInf), INT32_MIN);
  EXPECT_EQ(int32_of(kNaN), 0);
}

TEST(Uint32Of, TruncatesAndSaturates) {
  EXPECT_EQ(uint32_of(-1), 0u);
  EXPECT_EQ(uint32_of(-3), 0u);
  EXPECT_EQ(uint32_of(5e9), UINT32_MAX);
  EXPECT_EQ(uint32_of(7.8), 7u);
  EXPECT_EQ(uint32_of(kInf), UINT32_MAX);
  EXPECT_EQ(uint32_of(kNaN), 0u);
}

TEST(Uint64Of, TruncatesAndSaturates) {
  EXPECT_EQ(uint64_of(-5), 0u);
  EXPECT_EQ(uint64_of(6.7), 6u);
  EXPECT_EQ(uint64_of(1e30), UINT64_MAX);
  EXPECT_EQ(uint64_of(18446744073709551616.0), UINT64_MAX);
  EXPECT_EQ(uint64_of(kNaN), 0u);
}

TEST(WholeIndex, TakesOnlyWholeNumbersFromZero) {
  EXPECT_EQ(whole_index(-0.0), 0u);
  EXPECT_EQ(whole_index(3), 3u);
  EXPECT_EQ(whole_index(1e30), UINT64_MAX);
  EXPECT_EQ(whole_index(1.5), std::nullopt);
  EXPECT_EQ(whole_index(-1), std::nullopt);
  EXPECT_EQ(whole_index(kInf), std::nullopt);
  EXPECT_EQ(whole_index(kNaN), std::nullopt);
}

TEST(PaneOf, IsZeroOrOne) {
  EXPECT_EQ(pane_of(-0.0), 0u);
  EXPECT_EQ(pane_of(1.0), 1u);
  EXPECT_EQ(pane_of(2), std::nullopt);
  EXPECT_EQ(pane_of(0.5), std::nullopt);
  EXPECT_EQ(pane_of(kNaN), std::nullopt);
}

TEST(ProgressOf, ClampsAndPassesNaNOn) {
  EXPECT_EQ(progress_of(150), 100);
  EXPECT_EQ(progress_of(-5), 0);
  EXPECT_EQ(progress_of(42.5), 42.5);
  EXPECT_TRUE(std::isnan(progress_of(kNaN)));
}

} // namespace
