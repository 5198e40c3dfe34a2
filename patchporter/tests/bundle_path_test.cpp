#include "bundle_path.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct BundleCase {
  const char* zeroth;
  std::optional<std::string> bundle;
};

class BundlePath : public ::testing::TestWithParam<BundleCase> {};

TEST_P(BundlePath, IsTheZerothArgumentLessThreeComponents) {
  EXPECT_EQ(patchporter::application_bundle_path(GetParam().zeroth), GetParam().bundle);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BundlePath,
    ::testing::Values(
        BundleCase{"/Applications/Zol.app/Contents/MacOS/patchporter", "/Applications/Zol.app"},
        BundleCase{"/Applications//Zol.app/Contents//MacOS/patchporter/", "/Applications//Zol.app"},
        BundleCase{"Zol.app/Contents/MacOS/patchporter", "Zol.app"},
        BundleCase{"./Contents/MacOS/patchporter", "."},
        BundleCase{"/Contents/MacOS/patchporter", "/"},
        BundleCase{"Contents/MacOS/patchporter", std::nullopt},
        BundleCase{"MacOS/patchporter", std::nullopt},
        BundleCase{"patchporter", std::nullopt},
        BundleCase{"/", std::nullopt},
        BundleCase{"", std::nullopt}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace
