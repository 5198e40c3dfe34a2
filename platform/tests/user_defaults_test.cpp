// User defaults as property-list files: every value type comes back as it went in, handles on one
// suite never lose each other's keys, and names that are no suites are refused.
#include "platform/foundation/user_defaults.h"

#include "platform/system/paths.h"
#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using platform::foundation::NSUserDefaults;
using platform::foundation::PropertyList;

struct ValueCase {
  const char* name;
  const char* tagged; // the value, in the tagged form
};

class UserDefaultsValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(UserDefaultsValue, ComesBackFromTheFileWithItsTypeAndValue) {
  sim::testing::SimRoot root;
  auto json = nlohmann::ordered_json::parse(GetParam().tagged);
  auto value = PropertyList::from_tagged_json(json);
  ASSERT_TRUE(value) << value.error();
  auto writer = NSUserDefaults::initWithSuiteName("com.example.Values");
  ASSERT_TRUE(writer->setObject(*value, "key"));
  auto read = NSUserDefaults::initWithSuiteName("com.example.Values")->objectForKey("key");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->to_tagged_json().dump(), json.dump());
  EXPECT_TRUE(*read == *value);
}

INSTANTIATE_TEST_SUITE_P(
    Types, UserDefaultsValue,
    ::testing::Values(
        ValueCase{"bool_yes", R"({"bool":true})"}, ValueCase{"bool_no", R"({"bool":false})"},
        ValueCase{"negative_integer", R"({"integer":-9223372036854775808})"},
        ValueCase{"integer", R"({"integer":50})"}, ValueCase{"real", R"({"real":0.5})"},
        ValueCase{"empty_string", R"({"string":""})"},
        ValueCase{"string", R"({"string":"gr\u00fc\u00dfe \u2013 <b>&amp;"})"},
        ValueCase{"data", R"({"data":"00ff7f"})"}, ValueCase{"date", R"({"date":-86400.25})"},
        ValueCase{"array", R"({"array":[{"integer":1},{"string":"two"}]})"},
        ValueCase{"dictionary_in_order",
                  R"({"dict":{"z":{"real":1.5},"a":{"array":[]},"m":{"dict":{}}}})"}),
    sim::testing::CaseName{});

TEST(UserDefaults, AnIntegerIsNotABooleanNorARealOfTheSameValue) {
  EXPECT_FALSE(PropertyList::integer(1) == PropertyList::boolean(true));
  EXPECT_FALSE(PropertyList::integer(0) == PropertyList::real(0));
  EXPECT_TRUE(PropertyList::integer(1) == PropertyList::unsigned_integer(1));
}

TEST(UserDefaults, HandlesOnOneSuiteWritingAtOnceLoseNoKey) {
  sim::testing::SimRoot root;
  constexpr int kHandles = 6;
  constexpr int kKeysEach = 40;
  std::vector<std::thread> writers;
  for (int h = 0; h < kHandles; ++h)
    writers.emplace_back([h] {
      auto defaults = NSUserDefaults::initWithSuiteName("com.apple.VoiceOver4/default");
      for (int k = 0; k < kKeysEach; ++k)
        ASSERT_TRUE(defaults->setInteger(k, "h" + std::to_string(h) + "k" + std::to_string(k)));
    });
  for (auto& w : writers)
    w.join();
  auto defaults = NSUserDefaults::initWithSuiteName("com.apple.VoiceOver4/default");
  EXPECT_EQ(defaults->dictionaryRepresentation().to_tagged_json()["dict"].size(),
            std::size_t{kHandles * kKeysEach});
  EXPECT_EQ(defaults->path(),
            platform::home_directory() + "/Library/Preferences/com.apple.VoiceOver4/default.plist");
}

TEST(UserDefaults, RemovingAKeyLeavesTheOthersAndAnAbsentOneMakesNoFile) {
  sim::testing::SimRoot root;
  auto defaults = NSUserDefaults::initWithSuiteName("com.example.Remove");
  ASSERT_TRUE(defaults->setObject(std::nullopt, "never"));
  struct stat st {};
  EXPECT_NE(::stat(defaults->path().c_str(), &st), 0);
  ASSERT_TRUE(defaults->setBool(true, "kept"));
  ASSERT_TRUE(defaults->setBool(true, "gone"));
  ASSERT_TRUE(defaults->setObject(std::nullopt, "gone"));
  EXPECT_FALSE(defaults->objectForKey("gone"));
  EXPECT_TRUE(defaults->objectForKey("kept"));
}

TEST(UserDefaults, ANameThatIsNoSuiteIsRefused) {
  for (std::string_view name : std::initializer_list<std::string_view>{
           "", "/etc/passwd", "a//b", "a/../b", "..", "./a", "a/", std::string_view("a\0b", 3)})
    EXPECT_EQ(NSUserDefaults::initWithSuiteName(name), nullptr) << name;
}

TEST(UserDefaults, AFileThatHoldsNoDictionaryReadsAsAnEmptySuite) {
  sim::testing::SimRoot root;
  auto defaults = NSUserDefaults::initWithSuiteName("com.example.Broken");
  root.write_file(defaults->path().substr(root.path().size()), "not a property list");
  EXPECT_FALSE(defaults->objectForKey("key"));
  ASSERT_TRUE(defaults->setBool(true, "key"));
  EXPECT_TRUE(defaults->objectForKey("key"));
}

TEST(UserDefaults, ABadTaggedValueIsRefusedWithAReason) {
  for (const char* text :
       {R"({"bool":1})", R"({"data":"abc"})", R"({"nope":1})", R"([1])",
        R"({"bool":true,"real":1})", R"({"array":[{"integer":"x"}]})", R"({"date":1e300})"})
    EXPECT_FALSE(PropertyList::from_tagged_json(nlohmann::ordered_json::parse(text))) << text;
}

} // namespace
