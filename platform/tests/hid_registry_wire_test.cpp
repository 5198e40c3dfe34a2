// The simulated HID registry's wire: the value line that the registry writes and device objects
// read, and the service lists of replies and events.
#include "hid_registry_wire/wire.h"

#include "sim/testing/case_name.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace {

namespace iokit = platform::iokit;
namespace wire = hid_registry_wire;

struct ValueLineCase {
  const char* name;
  std::string line;
  bool valid;
  std::uint32_t page = 0;
  std::uint32_t usage = 0;
  std::int64_t integer = 0;
};

class ValueLine : public testing::TestWithParam<ValueLineCase> {};

TEST_P(ValueLine, IsReadExactlyOrRefused) {
  const ValueLineCase& c = GetParam();
  std::optional<iokit::HidValue> value = wire::parse_value_line(c.line);
  ASSERT_EQ(value.has_value(), c.valid) << c.line;
  if (!c.valid)
    return;
  EXPECT_EQ(value->element().usage_page(), c.page);
  EXPECT_EQ(value->element().usage(), c.usage);
  EXPECT_EQ(value->integer_value(), c.integer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueLine,
    testing::Values(ValueLineCase{"KeyDown", "v 7 4 1", true, 7, 4, 1},
                    ValueLineCase{"Extremes", "v 4294967295 4294967295 -9223372036854775808", true,
                                  4294967295u, 4294967295u,
                                  std::numeric_limits<std::int64_t>::min()},
                    ValueLineCase{"PageOver32Bits", "v 4294967296 4 1", false},
                    ValueLineCase{"NegativeUsage", "v 7 -4 1", false},
                    ValueLineCase{"PlusSign", "v +7 4 1", false},
                    ValueLineCase{"IntegerOver64Bits", "v 7 4 9223372036854775808", false},
                    ValueLineCase{"NoInteger", "v 7 4", false},
                    ValueLineCase{"FourNumbers", "v 7 4 1 1", false},
                    ValueLineCase{"TrailingSpace", "v 7 4 1 ", false},
                    ValueLineCase{"TwoSpaces", "v 7  4 1", false},
                    ValueLineCase{"WithItsLineEnd", "v 7 4 1\n", false},
                    ValueLineCase{"JsonEvent", R"({"event":"services","services":[]})", false},
                    ValueLineCase{"Empty", "", false}),
    sim::testing::CaseName());

TEST(ValueLineWriting, GivesTheLineThatReadsBackAsTheSameValue) {
  iokit::HidValue sent(iokit::HidElement(0xFF01, 0xFFFFFFFF),
                       std::numeric_limits<std::int64_t>::min());
  std::string line = wire::value_line(sent);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), wire::kLineEnd);
  line.pop_back();
  std::optional<iokit::HidValue> read = wire::parse_value_line(line);
  ASSERT_TRUE(read.has_value()) << line;
  EXPECT_EQ(read->element().usage_page(), 0xFF01u);
  EXPECT_EQ(read->element().usage(), 0xFFFFFFFFu);
  EXPECT_EQ(read->integer_value(), sent.integer_value());
}

TEST(ServiceList, ReadsWhatTheRegistryWritesAndSkipsEntriesThatDescribeNoService) {
  nlohmann::json event = wire::services_event(iokit::Service((1ull << 32) + 7, 1, 6));
  ASSERT_TRUE(wire::is_event(event));
  using namespace wire::key;
  nlohmann::json& list = event[kServices];
  list.push_back({{kId, -1}, {kPage, 1}, {kUsage, 6}});
  list.push_back({{kId, 5}, {kPage, "1"}, {kUsage, 6}});
  list.push_back({{kId, 5}, {kPage, 1}});
  list.push_back(5);
  std::vector<iokit::Service> services = wire::services_in(wire::parse_line(event.dump()));
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services[0].registry_entry_id(), (1ull << 32) + 7);
  EXPECT_EQ(services[0].device_usage_page(), 1u);
  EXPECT_EQ(services[0].device_usage(), 6u);

  EXPECT_TRUE(wire::services_in({{kServices, 5}}).empty());
  EXPECT_TRUE(wire::services_in(nlohmann::json::array()).empty());
}

} // namespace
