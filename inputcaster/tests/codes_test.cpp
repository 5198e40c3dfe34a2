#include "codes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ClampCode, ClampsIntoTheUnsignedRange) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    std::uint32_t max;
    std::uint32_t code;
  };
  const Case cases[] = {
      {0, UINT32_MAX, 0},
      {4.9, UINT32_MAX, 4},
      {-1, UINT32_MAX, 0},
      {-0.5, UINT32_MAX, 0},
      {-kInf, UINT32_MAX, 0},
      {std::nan(""), UINT32_MAX, 0},
      {4294967295.0, UINT32_MAX, 4294967295u},
      {4294967294.5, UINT32_MAX, 4294967294u},
      {4294967296.0, UINT32_MAX, 4294967295u},
      {1e300, UINT32_MAX, 4294967295u},
      {kInf, UINT32_MAX, 4294967295u},
      {65535.9, 65535, 65535},
      {65536, 65535, 65535},
      {0x41, 65535, 0x41},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inputcaster::clamp_code(c.value, c.max), c.code) << c.value << " max " << c.max;
}

} // namespace
