// Every protocol's requests, byte for byte, as the fake service receives them: initialize, the
// four posts, the heartbeat and terminate.
#include "karabiner_virtual_hid_client/virtual_keyboard.h"

#include "fake_service.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>

namespace kvhc = karabiner_virtual_hid_client;

namespace {

std::string zeros(size_t n) { return std::string(2 * n, '0'); }

const std::string kKeyboardReport = "010200"
                                    "0400" +
                                    zeros(62);
const std::string kConsumerReport = "02"
                                    "e900" +
                                    zeros(62);
const std::string kAppleVendorKeyboardReport = "04"
                                               "0100" +
                                               zeros(62);
const std::string kAppleVendorTopCaseReport = "03"
                                              "0300" +
                                              zeros(62);

struct ProtocolCase {
  const char* protocol;
  std::vector<std::string>
      expected; // initialize, keyboard, consumer, vendor kbd, top case, terminate
  const char* heartbeat;
};

// A datagram request: header, code, body.
std::string datagram(const std::string& header, const char* code, const std::string& body = "") {
  return header + code + body;
}

// A stream request frame: length, 0x04, the request number, the version, code, body.
std::string frame(int number, const char* version, const char* code, const std::string& body = "") {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08x04%016x", static_cast<unsigned>(12 + body.size() / 2),
                number);
  return std::string(buf) + version + code + body;
}

const std::string kU64_33 = "2100000000000000";
const std::string kVendorProductCountry = "c016000000000000"
                                          "db27000000000000" +
                                          kU64_33;

std::vector<std::string> datagram_requests(const std::string& header, const std::string& init_code,
                                           const std::string& init_body, const char* term,
                                           const char* kb, const char* cons, const char* avk,
                                           const char* avt) {
  return {header + init_code + init_body,
          datagram(header, kb, kKeyboardReport),
          datagram(header, cons, kConsumerReport),
          datagram(header, avk, kAppleVendorKeyboardReport),
          datagram(header, avt, kAppleVendorTopCaseReport),
          datagram(header, term)};
}

std::vector<std::string> stream_requests(const char* version, const char* init, const char* term,
                                         const char* kb, const char* cons, const char* avk,
                                         const char* avt) {
  return {frame(1, version, init, kVendorProductCountry),
          frame(2, version, kb, kKeyboardReport),
          frame(3, version, cons, kConsumerReport),
          frame(4, version, avk, kAppleVendorKeyboardReport),
          frame(5, version, avt, kAppleVendorTopCaseReport),
          frame(6, version, term)};
}

class ProtocolBytes : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolBytes, InitializePostsHeartbeatAndTerminateAreExact) {
  sim::testing::SimRoot root;
  const ProtocolCase& c = GetParam();
  kvhc_testing::FakeService fake({"--protocol", c.protocol});
  ASSERT_TRUE(fake.ready());
  {
    auto keyboard = kvhc::new_virtual_keyboard();
    ASSERT_TRUE(keyboard) << keyboard.error().description;
    kvhc::KeyboardInputReport kb;
    kb.set_modifiers(0x02);
    kb.set_key(0, 0x04);
    kvhc::ConsumerInputReport consumer;
    consumer.set_key(0, 0xE9);
    kvhc::AppleVendorKeyboardInputReport vendor_keyboard;
    vendor_keyboard.set_key(0, 0x01);
    kvhc::AppleVendorTopCaseInputReport top_case;
    top_case.set_key(0, 0x03);
    EXPECT_TRUE((*keyboard)->post_keyboard_input_report(kb));
    EXPECT_TRUE((*keyboard)->post_consumer_input_report(consumer));
    EXPECT_TRUE((*keyboard)->post_apple_vendor_keyboard_input_report(vendor_keyboard));
    EXPECT_TRUE((*keyboard)->post_apple_vendor_top_case_input_report(top_case));
    ASSERT_TRUE(fake.wait_until([&](auto&) { return !fake.heartbeats().empty(); }));
  }
  ASSERT_TRUE(fake.wait_until([&](auto&) { return fake.requests().size() >= 6; }));
  EXPECT_EQ(fake.requests(), c.expected);
  for (const std::string& h : fake.heartbeats())
    EXPECT_EQ(h, c.heartbeat);
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, ProtocolBytes,
    ::testing::Values(
        ProtocolCase{"v2",
                     datagram_requests("01"
                                       "6829000000000000",
                                       "03", kU64_33, "04", "0b", "0c", "0d", "0e"),
                     "0088130000"},
        ProtocolCase{"v2_4",
                     datagram_requests("01"
                                       "cc29000000000000",
                                       "03", kU64_33, "04", "0b", "0c", "0d", "0e"),
                     "0088130000"},
        ProtocolCase{"v3",
                     datagram_requests("016370"
                                       "0300",
                                       "01", kU64_33, "02", "07", "08", "09", "0a"),
                     "0088130000"},
        ProtocolCase{"v3_1",
                     datagram_requests("016370"
                                       "0400",
                                       "01", kU64_33, "02", "07", "08", "09", "0a"),
                     "0088130000"},
        ProtocolCase{"v5",
                     datagram_requests("016370"
                                       "0500",
                                       "01", kVendorProductCountry, "02", "07", "08", "09", "0a"),
                     "0088130000"},
        ProtocolCase{"v7", stream_requests("0600", "01", "02", "07", "08", "09", "0a"),
                     "0000000100"},
        ProtocolCase{"v8", stream_requests("0700", "00", "01", "06", "07", "08", "09"),
                     "0000000100"}),
    [](const auto& info) { return std::string(info.param.protocol); });

TEST(ProtocolBytes, MatchTheDocumentedExamples) {
  // The expected requests above agree with the examples the service documents.
  auto v5 = datagram_requests("016370"
                              "0500",
                              "01", kVendorProductCountry, "02", "07", "08", "09", "0a");
  EXPECT_EQ(v5[0], "0163700500"
                   "01"
                   "c016000000000000"
                   "db27000000000000"
                   "2100000000000000");
  EXPECT_EQ(v5[1].size() / 2, 73u);
  EXPECT_EQ(v5[2].size() / 2, 71u);
  auto v8 = stream_requests("0700", "00", "01", "06", "07", "08", "09");
  auto v2 = datagram_requests("01"
                              "6829000000000000",
                              "03", kU64_33, "04", "0b", "0c", "0d", "0e");
  EXPECT_EQ(v2[5], "01682900000000000004");
  EXPECT_EQ(v8[0], "00000024"
                   "04"
                   "0000000000000001"
                   "0700"
                   "00"
                   "c016000000000000"
                   "db27000000000000"
                   "2100000000000000");
  EXPECT_EQ(v8[1].size() / 2, 83u);
  EXPECT_EQ(v8[2].size() / 2, 81u);
  EXPECT_EQ(v8[5].size() / 2, 16u);
}

} // namespace
