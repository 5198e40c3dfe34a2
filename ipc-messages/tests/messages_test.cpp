#include "internal_ipc/macos_hid_input_value.h"
#include "internal_ipc/macos_update_installer_request.h"
#include "sim/testing/case_name.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using internal_ipc::DecodeError;
using internal_ipc::MacosHidInputValue;
using internal_ipc::MacosUpdateInstallerRequest;

constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();

struct WireCase {
  const char* name;
  MacosHidInputValue value;
  const char* wire;
};

class HidInputValueWire : public testing::TestWithParam<WireCase> {};

TEST_P(HidInputValueWire, IsWrittenByteForByteAndReadBack) {
  EXPECT_EQ(internal_ipc::to_json(GetParam().value), GetParam().wire);
  auto back = internal_ipc::decode_hid_input_value(GetParam().wire);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, HidInputValueWire,
    testing::Values(
        WireCase{"KeyADown", {7, 4, 1}, R"({"usage_page":7,"usage":4,"int_value":1})"},
        WireCase{"KeyAUp", {7, 4, 0}, R"({"usage_page":7,"usage":4,"int_value":0})"},
        WireCase{"NegativeValue", {7, 0, -1}, R"({"usage_page":7,"usage":0,"int_value":-1})"},
        WireCase{"SmallestFields",
                 {0, 0, kMin64},
                 R"({"usage_page":0,"usage":0,"int_value":-9223372036854775808})"},
        WireCase{"LargestFields",
                 {kMax32, kMax32, kMax64},
                 R"({"usage_page":4294967295,"usage":4294967295,)"
                 R"("int_value":9223372036854775807})"},
        WireCase{"AppleVendorKeyboard",
                 {65281, 3, 255},
                 R"({"usage_page":65281,"usage":3,"int_value":255})"}),
    sim::testing::CaseName());

TEST(HidInputValueWire, KeyAIsFortyBytes) {
  EXPECT_EQ(internal_ipc::to_json({7, 4, 1}).size(), 40u);
}

struct ReadCase {
  const char* name;
  const char* text;
  MacosHidInputValue value;
};

class HidInputValueLenientRead : public testing::TestWithParam<ReadCase> {};

TEST_P(HidInputValueLenientRead, Accepts) {
  auto value = internal_ipc::decode_hid_input_value(GetParam().text);
  ASSERT_TRUE(value.has_value()) << GetParam().text;
  EXPECT_EQ(*value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HidInputValueLenientRead,
    testing::Values(
        ReadCase{"MembersInAnotherOrder", R"({"int_value":1,"usage":4,"usage_page":7})", {7, 4, 1}},
        ReadCase{"WhitespaceAround",
                 " \t\r\n{ \"usage_page\" : 7 ,\n\"usage\":4,\"int_value\":-5 } \n",
                 {7, 4, -5}},
        ReadCase{"UnknownMembers",
                 R"({"usage_page":7,"x":"y","usage":4,"int_value":1,"z":null})",
                 {7, 4, 1}},
        ReadCase{"NestedUnknownMembers",
                 R"({"deep":{"a":[1,{"usage":9}],"b":{}},"usage_page":7,"usage":4,"int_value":1})",
                 {7, 4, 1}},
        ReadCase{"UnknownMembersOfEveryKind",
                 R"({"usage_page":7,"usage":4,"int_value":1,"f":1.5,"t":true,"s":[]})",
                 {7, 4, 1}},
        ReadCase{"ArrayForm", "[7,4,1]", {7, 4, 1}},
        ReadCase{"ArrayFormWithWhitespace", " [ 12 , 233 , -1 ] ", {12, 233, -1}},
        ReadCase{"ArrayFormLargest", "[4294967295,0,9223372036854775807]", {kMax32, 0, kMax64}},
        ReadCase{"ArrayFormSmallest", "[0,0,-9223372036854775808]", {0, 0, kMin64}}),
    sim::testing::CaseName());

struct RefusalCase {
  const char* name;
  const char* text;
};

class HidInputValueRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(HidInputValueRefusal, IsMalformed) {
  auto value = internal_ipc::decode_hid_input_value(GetParam().text);
  ASSERT_FALSE(value.has_value()) << GetParam().text;
  EXPECT_EQ(value.error(), DecodeError::Malformed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HidInputValueRefusal,
    testing::Values(
        RefusalCase{"PageAsFraction", R"({"usage_page":7.0,"usage":4,"int_value":1})"},
        RefusalCase{"UsageTooLarge", R"({"usage_page":7,"usage":4294967296,"int_value":1})"},
        RefusalCase{"UsageNegative", R"({"usage_page":7,"usage":-1,"int_value":1})"},
        RefusalCase{"PageAsString", R"({"usage_page":"7","usage":4,"int_value":1})"},
        RefusalCase{"ValueTooLarge",
                    R"({"usage_page":7,"usage":4,"int_value":9223372036854775808})"},
        RefusalCase{"ValueTooSmall",
                    R"({"usage_page":7,"usage":4,"int_value":-9223372036854775809})"},
        RefusalCase{"ValueWithExponent", R"({"usage_page":7,"usage":4,"int_value":1e0})"},
        RefusalCase{"ValueTrue", R"({"usage_page":7,"usage":4,"int_value":true})"},
        RefusalCase{"ValueNull", R"({"usage_page":7,"usage":4,"int_value":null})"},
        RefusalCase{"ValueArray", R"({"usage_page":7,"usage":4,"int_value":[1]})"},
        RefusalCase{"ValueObject", R"({"usage_page":7,"usage":4,"int_value":{}})"},
        RefusalCase{"ValueMissing", R"({"usage_page":7,"usage":4})"},
        RefusalCase{"UsageTwice", R"({"usage_page":7,"usage":4,"usage":4,"int_value":1})"},
        RefusalCase{"Unclosed", R"({"usage_page":7,"usage":4,"int_value":1)"},
        RefusalCase{"TextAfter", R"({"usage_page":7,"usage":4,"int_value":1}x)"},
        RefusalCase{"ValueAfter", R"({"usage_page":7,"usage":4,"int_value":1}{})"},
        RefusalCase{"ArrayOfTwo", "[7,4]"}, RefusalCase{"ArrayOfFour", "[7,4,1,0]"},
        RefusalCase{"ArrayNested", "[7,[4],1]"}, RefusalCase{"ArrayFraction", "[7.0,4,1]"},
        RefusalCase{"EmptyArray", "[]"}, RefusalCase{"EmptyObject", "{}"},
        RefusalCase{"Number", "7"}, RefusalCase{"String", "\"x\""}, RefusalCase{"Null", "null"},
        RefusalCase{"Empty", ""}, RefusalCase{"WhitespaceOnly", "  "}),
    sim::testing::CaseName());

TEST(UpdateInstallerRequest, IsWrittenCompactWithOnlyTheNeededEscapes) {
  EXPECT_EQ(*internal_ipc::to_json({"/Users/a/Update.pkg"}),
            R"({"pkg_path":"/Users/a/Update.pkg"})");
  EXPECT_EQ(*internal_ipc::to_json({"/tmp/\"q\"\\b\n\x01/\xc3\xa9"}),
            "{\"pkg_path\":\"/tmp/\\\"q\\\"\\\\b\\n\\u0001/\xc3\xa9\"}");
}

TEST(UpdateInstallerRequest, APathThatIsNotUtf8IsNotWritten) {
  auto json = internal_ipc::to_json({"/tmp/\xff.pkg"});
  ASSERT_FALSE(json.has_value());
  EXPECT_EQ(json.error(), internal_ipc::EncodeError::InvalidUtf8);
}

TEST(UpdateInstallerRequest, ReadsEveryAcceptedForm) {
  const std::string path = "/tmp/\"q\"/\xc3\xa9.pkg";
  const std::string written = *internal_ipc::to_json({path});
  for (const std::string& text :
       {written, std::string(R"(["/tmp/\"q\"/é.pkg"])"),
        std::string(" {\n \"other\" : [1, {\"pkg_path\": 2}], \"pkg_path\" : "
                    "\"/tmp/\\\"q\\\"/\\u00e9.pkg\" } \n")}) {
    auto request = internal_ipc::decode_update_installer_request(text);
    ASSERT_TRUE(request.has_value()) << text;
    EXPECT_EQ(request->pkg_path, path) << text;
  }
}

TEST(UpdateInstallerRequest, RefusesEveryOtherForm) {
  for (const char* text : {R"({"pkg_path":"/a","pkg_path":"/b"})", R"({"other":"/a"})",
                           R"({"pkg_path":1})", R"({"pkg_path":null})", R"({"pkg_path":["/a"]})",
                           R"({"pkg_path":"/a"} x)", R"({"pkg_path":"/a"}{})", R"(["/a","/b"])",
                           R"([])", R"({"pkg_path":"/a")", R"("/a")", "{\"pkg_path\":\"/\xff\"}"}) {
    auto request = internal_ipc::decode_update_installer_request(text);
    ASSERT_FALSE(request.has_value()) << text;
    EXPECT_EQ(request.error(), DecodeError::Malformed) << text;
  }
}

} // namespace
