#include "platform/foundation/bundle.h"
#include "sim/testing/sim_root.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <plist/plist.h>

namespace {

using platform::foundation::NSBundle;

constexpr const char* kApp = "/Applications/Some.app";

// An Info.plist of one string, one number and one array, in XML or binary form.
std::string info_plist(bool binary) {
  std::unique_ptr<void, void (*)(plist_t)> dict(plist_new_dict(), plist_free);
  plist_dict_set_item(dict.get(), "CFBundleVersion", plist_new_string("8.1.2"));
  plist_dict_set_item(dict.get(), "LSMinimumSystemVersion", plist_new_uint(12));
  plist_dict_set_item(dict.get(), "CFBundleURLTypes", plist_new_array());
  char* data = nullptr;
  uint32_t length = 0;
  binary ? plist_to_bin(dict.get(), &data, &length) : plist_to_xml(dict.get(), &data, &length);
  std::string out(data, length);
  std::free(data);
  return out;
}

class Bundle : public ::testing::TestWithParam<bool> {};

TEST_P(Bundle, ReadsTheInfoDictionaryAtTheMappedPath) {
  sim::testing::SimRoot root;
  root.write_file(std::string(kApp) + "/Contents/Info.plist", info_plist(GetParam()));
  auto bundle = NSBundle::bundleWithPath(kApp);
  ASSERT_TRUE(bundle);
  auto version = bundle->objectForInfoDictionaryKey("CFBundleVersion");
  ASSERT_TRUE(version);
  ASSERT_NE(version->utf8_string(), nullptr);
  EXPECT_EQ(*version->utf8_string(), "8.1.2");
  for (const char* other : {"LSMinimumSystemVersion", "CFBundleURLTypes"}) {
    auto value = bundle->objectForInfoDictionaryKey(other);
    ASSERT_TRUE(value) << other;
    EXPECT_EQ(value->utf8_string(), nullptr) << other;
  }
  EXPECT_FALSE(bundle->objectForInfoDictionaryKey("CFBundleName"));
}

INSTANTIATE_TEST_SUITE_P(Forms, Bundle, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "binary" : "xml"; });

TEST(Bundle, IsAFolderAndItsInfoPlistADictionary) {
  sim::testing::SimRoot root;
  EXPECT_FALSE(NSBundle::bundleWithPath(kApp));
  root.write_file("/Applications/File.app", "not a folder");
  EXPECT_FALSE(NSBundle::bundleWithPath("/Applications/File.app"));
  root.write_file(std::string(kApp) + "/Contents/Info.plist",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
  auto bundle = NSBundle::bundleWithPath(kApp);
  ASSERT_TRUE(bundle);
  EXPECT_FALSE(bundle->objectForInfoDictionaryKey("CFBundleVersion"));
  root.write_file(std::string(kApp) + "/Contents/Info.plist", "");
  EXPECT_FALSE(bundle->objectForInfoDictionaryKey("CFBundleVersion"));
}

} // namespace
