// The utterance's line, byte for byte: each escape of the protocol, and what is left as it is.
#include "ssml_line.h"

#include "sim/testing/case_name.h"

#include <gtest/gtest.h>

namespace virtual_synth {
namespace {

struct LineCase {
  const char* name;
  std::string ssml;
  std::string line;
};

class SsmlLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SsmlLine, IsTheProtocolsLine) { EXPECT_EQ(ssml_line(GetParam().ssml), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(
    Escapes, SsmlLine,
    ::testing::Values(
        LineCase{"Empty", "", "{\"ssml\":\"\"}\n"},
        LineCase{"QuoteAndBackslash", "\"\\", "{\"ssml\":\"\\\"\\\\\"}\n"},
        LineCase{"ShortControlEscapes", "\b\f\n\r\t", "{\"ssml\":\"\\b\\f\\n\\r\\t\"}\n"},
        LineCase{"OtherControlsInLowerCaseHex", std::string("\x00\x01\x0b\x1f", 4),
                 "{\"ssml\":\"\\u0000\\u0001\\u000b\\u001f\"}\n"},
        LineCase{"SlashDeleteAndNonAsciiUnchanged", "a/b\x7f\xc3\xa9\xe2\x82\xac",
                 "{\"ssml\":\"a/b\x7f\xc3\xa9\xe2\x82\xac\"}\n"},
        LineCase{"TextAfterANulIsKept", std::string("a\0b", 3), "{\"ssml\":\"a\\u0000b\"}\n"}),
    sim::testing::CaseName{});

} // namespace
} // namespace virtual_synth
