#include "bundle_path.h"

#include "sim/testing/case_name.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct BundleCase {
  const char* name;
  const char* zeroth;
  std::optional<std::string> bundle;
};

class BundlePath : public ::testing::TestWithParam<BundleCase> {};

TEST_P(BundlePath, IsTheZerothArgumentLessThreeComponents) {
  EXPECT_EQ(patchporter::application_bundle_path(GetParam().zeroth), GetParam().bundle);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BundlePath,
    ::testing::Values(BundleCase{"AbsolutePath", "/Applications/Zol.app/Contents/MacOS/patchporter",
                                 "/Applications/Zol.app"},
                      BundleCase{"DoubledAndTrailingSlashes",
                                 "/Applications//Zol.app/Contents//MacOS/patchporter/",
                                 "/Applications//Zol.app"},
                      BundleCase{"RelativePath", "Zol.app/Contents/MacOS/patchporter", "Zol.app"},
                      BundleCase{"BundleIsDot", "./Contents/MacOS/patchporter", "."},
                      BundleCase{"BundleIsRoot", "/Contents/MacOS/patchporter", "/"},
                      BundleCase{"ThreeComponents", "Contents/MacOS/patchporter", std::nullopt},
                      BundleCase{"TwoComponents", "MacOS/patchporter", std::nullopt},
                      BundleCase{"OneComponent", "patchporter", std::nullopt},
                      BundleCase{"Root", "/", std::nullopt}, BundleCase{"Empty", "", std::nullopt}),
    sim::testing::CaseName());

} // namespace
