// hostkit's native pieces: the PEM text of certificates and the reader of PEM files, notification
// identifiers, the restart event's calls and the process snapshot.
#include "macos/running_processes.h"
#include "native_certs.h"
#include "notification_identifier.h"
#include "reboot.h"

#include "platform/security/pem_certificates.h"
#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <numeric>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

using hostkit::CertificateDer;
using platform::security::PemError;

CertificateDer counting_bytes(std::size_t size) {
  CertificateDer der(size);
  std::iota(der.begin(), der.end(), std::uint8_t(0));
  return der;
}

struct PemTextCase {
  const char* name;
  std::size_t size;
  const char* base64;
};

class PemText : public testing::TestWithParam<PemTextCase> {};

TEST_P(PemText, WritesOneBase64LineBetweenTheMarkersAndReadsBack) {
  std::vector<CertificateDer> one{counting_bytes(GetParam().size)};
  std::string text = hostkit::pem_text(one);
  EXPECT_EQ(text, std::string("-----BEGIN CERTIFICATE-----\n") + GetParam().base64 +
                      "\n-----END CERTIFICATE-----\n");
  EXPECT_EQ(platform::security::pem_certificates(text), one);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PemText,
    testing::Values(PemTextCase{"OneByte", 1, "AA=="}, PemTextCase{"TwoBytes", 2, "AAE="},
                    PemTextCase{"ThreeBytes", 3, "AAEC"},
                    PemTextCase{"FortyNineBytes", 49,
                                "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vM"
                                "A=="}),
    sim::testing::CaseName());

TEST(PemText, NoCertificateGivesTheEmptyString) { EXPECT_EQ(hostkit::pem_text({}), ""); }

struct PemReadCase {
  const char* name;
  const char* text;
  tl::expected<std::vector<CertificateDer>, PemError> certificates;
};

class PemRead : public testing::TestWithParam<PemReadCase> {};

TEST_P(PemRead, TakesOnlyWholeCertificateBlocks) {
  EXPECT_EQ(platform::security::pem_certificates(GetParam().text), GetParam().certificates);
}

const auto kMalformed = tl::unexpected(PemError::malformed);

INSTANTIATE_TEST_SUITE_P(
    Texts, PemRead,
    testing::Values(
        PemReadCase{"Empty", "", std::vector<CertificateDer>{}},
        PemReadCase{"NoBlock", "just words\n", std::vector<CertificateDer>{}},
        PemReadCase{"WrappedLinesAndCrLf",
                    "-----BEGIN CERTIFICATE-----\r\nAAEC\r\nAw==\r\n-----END CERTIFICATE-----\r\n",
                    std::vector<CertificateDer>{counting_bytes(4)}},
        PemReadCase{"PrivateKeySkippedTextBetweenIgnored",
                    "-----BEGIN PRIVATE KEY-----\nc2VjcmV0\n-----END PRIVATE KEY-----\n"
                    "Subject: a root\n"
                    "-----BEGIN CERTIFICATE-----\nAAE=\n-----END CERTIFICATE-----",
                    std::vector<CertificateDer>{counting_bytes(2)}},
        PemReadCase{"DamagedBase64",
                    "-----BEGIN CERTIFICATE-----\nAA!=\n-----END CERTIFICATE-----\n", kMalformed},
        PemReadCase{"TruncatedBase64",
                    "-----BEGIN CERTIFICATE-----\nAAE\n-----END CERTIFICATE-----\n", kMalformed},
        PemReadCase{"NoEndLine", "-----BEGIN CERTIFICATE-----\nAAEC\n", kMalformed},
        PemReadCase{"EndOfAnotherLabel",
                    "-----BEGIN CERTIFICATE-----\nAAEC\n-----END PRIVATE KEY-----\n", kMalformed},
        PemReadCase{"BeginBeforeTheEnd",
                    "-----BEGIN CERTIFICATE-----\nAAAA\n"
                    "-----BEGIN CERTIFICATE-----\nAAEC\n-----END CERTIFICATE-----\n",
                    kMalformed},
        PemReadCase{"DashInsideBase64",
                    "-----BEGIN CERTIFICATE-----\nAAAA-AAAA\n-----END CERTIFICATE-----\n",
                    kMalformed},
        PemReadCase{"NoBase64", "-----BEGIN CERTIFICATE-----\n \n-----END CERTIFICATE-----\n",
                    kMalformed}),
    sim::testing::CaseName());

TEST(PemRead, AMissingFileOrAFolderIsUnreadable) {
  EXPECT_EQ(platform::security::pem_file_certificates("/nonexistent/bundle.pem"),
            tl::unexpected(PemError::unreadable));
  EXPECT_EQ(platform::security::pem_file_certificates("/"), tl::unexpected(PemError::unreadable));
}

TEST(NotificationIdentifier, IsAVersion4UuidInLowerCase) {
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xff);
  EXPECT_EQ(hostkit::uuid_v4_text(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(hostkit::uuid_v4_text({}), "00000000-0000-4000-8000-000000000000");
  std::array<std::uint8_t, 16> counting;
  std::iota(counting.begin(), counting.end(), std::uint8_t(0));
  EXPECT_EQ(hostkit::uuid_v4_text(counting), "00010203-0405-4607-8809-0a0b0c0d0e0f");
  const std::regex form(
      "com\\.orvenworks\\.zol\\.[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
      "[0-9a-f]{12}");
  std::string first = hostkit::new_notification_identifier();
  std::string second = hostkit::new_notification_identifier();
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  EXPECT_NE(first, second);
}

nlohmann::json apis(const std::vector<nlohmann::json>& records) {
  nlohmann::json names = nlohmann::json::array();
  for (const nlohmann::json& record : records)
    names.push_back(record["api"]);
  return names;
}

TEST(MacosReboot, SendsTheRestartEventToTheSystemProcessWithoutReply) {
  sim::testing::SimRoot root;
  EXPECT_EQ(hostkit::macos_reboot(), 0);
  std::vector<nlohmann::json> records = root.log_records();
  EXPECT_EQ(apis(records), nlohmann::json::parse(R"(["AECreateDesc","AECreateAppleEvent",
      "AEDisposeDesc","AESend","AEDisposeDesc","AEDisposeDesc"])"));
  auto send = std::find_if(records.begin(), records.end(),
                           [](const nlohmann::json& r) { return r["api"] == "AESend"; });
  ASSERT_NE(send, records.end());
  EXPECT_EQ(*send, nlohmann::json::parse(R"({"api":"AESend","class":"aevt","id":"rest","mode":1,
      "priority":0,"timeout":-1})"));
}

struct FailingCallCase {
  const char* name;
  const char* call;
  const char* apis;
};

class MacosRebootFailure : public testing::TestWithParam<FailingCallCase> {};

TEST_P(MacosRebootFailure, GivesTheStatusAndDisposesOfWhatWasMade) {
  sim::testing::SimRoot root;
  root.set_state("appleEvents",
                 std::string(R"({"call":")") + GetParam().call + R"(","status":-600})");
  EXPECT_EQ(hostkit::macos_reboot(), -600);
  EXPECT_EQ(apis(root.log_records()), nlohmann::json::parse(GetParam().apis));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, MacosRebootFailure,
    testing::Values(FailingCallCase{"CreateDesc", "AECreateDesc", R"(["AECreateDesc"])"},
                    FailingCallCase{"CreateAppleEvent", "AECreateAppleEvent",
                                    R"(["AECreateDesc","AECreateAppleEvent","AEDisposeDesc"])"},
                    FailingCallCase{"Send", "AESend",
                                    R"(["AECreateDesc","AECreateAppleEvent","AEDisposeDesc",
                                        "AESend","AEDisposeDesc"])"}),
    sim::testing::CaseName());

TEST(RunningProcesses, ListsThisProcessWithItsSessionAndExecutable) {
  std::vector<hostkit::ProcessInfo> processes = hostkit::running_processes();
  auto self = std::find_if(processes.begin(), processes.end(), [](const hostkit::ProcessInfo& p) {
    return p.id == std::uint32_t(::getpid());
  });
  ASSERT_NE(self, processes.end());
  EXPECT_EQ(self->session_id, ::getsid(0));
  char exe[4096];
  ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe);
  ASSERT_GT(length, 0);
  EXPECT_EQ(self->image_path, std::string(exe, std::size_t(length)));
}

} // namespace
