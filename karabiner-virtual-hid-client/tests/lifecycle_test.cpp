// How connections begin and end: a stop followed at once by a start, many create-destroy cycles,
// services that are not the system's, and socket paths that do not fit.
#include "karabiner_virtual_hid_client/virtual_keyboard.h"

#include "fake_service.h"
#include "sim/testing/sim_root.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvhc = karabiner_virtual_hid_client;
using kvhc_testing::FakeService;
using kvhc_testing::LogLine;

namespace {

constexpr const char* kRootOnly = "/Library/Application Support/org.pqrs/tmp/rootonly";

bool is_socket(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Heartbeats received after the last initialize request.
size_t heartbeats_after_last_initialize(const std::vector<LogLine>& log,
                                        const std::string& initialize_prefix) {
  size_t count = 0;
  for (const LogLine& l : log) {
    if (l.kind != "recv")
      continue;
    if (l.text.rfind(initialize_prefix, 0) == 0)
      count = 0;
    else if (kvhc_testing::is_heartbeat(l.text))
      ++count;
  }
  return count;
}

TEST(Restart, AnEarlierDatagramConnectionLeavesTheNextOnesSocketAndHeartbeatsAlone) {
  sim::testing::SimRoot root;
  // The answer comes late, so the first connection's heartbeat is still waiting when it goes.
  FakeService fake({"--protocol", "v5", "--answer-delay", "300"});
  ASSERT_TRUE(fake.ready());
  auto first = kvhc::new_virtual_keyboard();
  ASSERT_TRUE(first) << first.error().description;
  ASSERT_TRUE(fake.wait_until([&](auto&) { return !fake.heartbeats().empty(); }));
  first->reset();
  auto second = kvhc::new_virtual_keyboard();
  ASSERT_TRUE(second) << second.error().description;
  ASSERT_TRUE(fake.wait_until([&](const std::vector<LogLine>& log) {
    return heartbeats_after_last_initialize(log, "016370050001") >= 3;
  }));
  EXPECT_TRUE(is_socket(root.at(std::string(kRootOnly) + "/vhidd_client/zol-client.sock")));
  EXPECT_TRUE((*second)->post_keyboard_input_report({}));
}

TEST(Restart, AnEarlierStreamConnectionEndsBeforeTheNextBegins) {
  sim::testing::SimRoot root;
  FakeService fake({"--protocol", "v8"});
  ASSERT_TRUE(fake.ready());
  auto first = kvhc::new_virtual_keyboard();
  ASSERT_TRUE(first) << first.error().description;
  first->reset();
  auto second = kvhc::new_virtual_keyboard();
  ASSERT_TRUE(second) << second.error().description;
  ASSERT_TRUE(fake.wait_until([&](const std::vector<LogLine>& log) {
    size_t beats = 0;
    for (const LogLine& l : log)
      beats += l.kind == "recv" && l.connection == "2" && kvhc_testing::is_heartbeat(l.text);
    return beats >= 2;
  }));
  // Nothing of the first connection came after its terminate request.
  std::vector<std::string> first_connection;
  for (const LogLine& l : fake.log())
    if (l.kind == "recv" && l.connection == "1")
      first_connection.push_back(l.text);
  ASSERT_FALSE(first_connection.empty());
  size_t terminate = first_connection.size();
  for (size_t i = 0; i < first_connection.size(); ++i)
    if (first_connection[i] == "0000000c"
                               "04"
                               "0000000000000002"
                               "0700"
                               "01")
      terminate = i;
  ASSERT_LT(terminate, first_connection.size());
  EXPECT_LE(first_connection.size() - terminate - 1, 1u) << "at most one heartbeat may follow";
}

class StalledService : public ::testing::TestWithParam<const char*> {};

TEST_P(StalledService, ASendThatRunsOutOfTimeEndsTheConnection) {
  sim::testing::SimRoot root;
  FakeService fake({"--protocol", GetParam(), "--stall-after", "1"});
  ASSERT_TRUE(fake.ready());
  auto keyboard = kvhc::new_virtual_keyboard();
  ASSERT_TRUE(keyboard) << keyboard.error().description;
  // The service's queue or the connection's buffer takes some posts; then a send waits, runs out
  // of time and fails, whole or cut short. The heartbeat's send may be the one that runs out: the
  // post then finds the connection ended.
  tl::expected<void, kvhc::Failure> posted;
  for (int posts = 0; posted && posts < 1000000; ++posts)
    posted = (*keyboard)->post_keyboard_input_report({});
  ASSERT_FALSE(posted) << "every post went through to a service that reads nothing";
  int error = posted.error().error;
  EXPECT_TRUE(error == EAGAIN || error == 0 || error == EPIPE) << posted.error().description;
  auto after = (*keyboard)->post_consumer_input_report({});
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().error, EPIPE);
}

INSTANTIATE_TEST_SUITE_P(Transports, StalledService, ::testing::Values("v5", "v8"),
                         [](const auto& info) { return std::string(info.param); });

class Cycles : public ::testing::TestWithParam<const char*> {};

TEST_P(Cycles, LeaveDescriptorsAndThreadsWhereTheyWere) {
  sim::testing::SimRoot root;
  FakeService fake({"--protocol", GetParam(), "--quiet"});
  ASSERT_TRUE(fake.ready());
  int descriptors = kvhc_testing::open_descriptors();
  int threads = kvhc_testing::threads();
  for (int i = 0; i < 1000; ++i) {
    auto keyboard = kvhc::new_virtual_keyboard();
    ASSERT_TRUE(keyboard) << "cycle " << i << ": " << keyboard.error().description;
    ASSERT_TRUE((*keyboard)->post_keyboard_input_report({}));
  }
  EXPECT_EQ(kvhc_testing::open_descriptors(), descriptors);
  EXPECT_EQ(kvhc_testing::threads_settled(threads), threads);
}

INSTANTIATE_TEST_SUITE_P(Transports, Cycles, ::testing::Values("v5", "v8"),
                         [](const auto& info) { return std::string(info.param); });

class ForeignService : public ::testing::TestWithParam<const char*> {};

TEST_P(ForeignService, IsRefusedWhenNotOwnedByTheSystemsOwner) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give the simulated system another owner";
  sim::testing::SimRoot root;
  FakeService fake({"--protocol", GetParam()});
  ASSERT_TRUE(fake.ready());
  // The simulated system now belongs to "nobody"; the service (and its socket) stays root's.
  ASSERT_EQ(::chown(root.path().c_str(), 65534, 65534), 0);
  auto keyboard = kvhc::new_virtual_keyboard();
  ASSERT_FALSE(keyboard);
  EXPECT_EQ(keyboard.error().error, EPERM) << keyboard.error().description;
  EXPECT_TRUE(fake.requests().empty());
  // Given back to its owner, the same service is accepted.
  ASSERT_EQ(::chown(root.path().c_str(), 0, 0), 0);
  EXPECT_TRUE(kvhc::new_virtual_keyboard());
}

INSTANTIATE_TEST_SUITE_P(Transports, ForeignService, ::testing::Values("v3", "v7"),
                         [](const auto& info) { return std::string(info.param); });

class LongRoot : public ::testing::TestWithParam<const char*> {};

TEST_P(LongRoot, SocketPathsThatDoNotFitFailAndAreNeverTruncated) {
  sim::testing::SimRoot root;
  // A simulation root so long that the fixed socket paths no longer fit a socket address.
  std::string long_root = root.path() + "/" + std::string(30, 'r');
  std::filesystem::create_directories(long_root + kRootOnly + "/vhidd_server");
  std::filesystem::create_directories(long_root + kRootOnly + "/vhidd_client");
  ::setenv("ZOL_SIM_ROOT", long_root.c_str(), 1);
  root.write_file(std::string("/") + std::string(30, 'r') + kRootOnly + "/vhidd_server/s.sock", "");
  int status = -1;
  sim::testing::run_program({sim::testing::built_program("zolsim"), "vhidd", "manager", GetParam()},
                            &status);
  ASSERT_EQ(status, 0);
  auto keyboard = kvhc::new_virtual_keyboard();
  ::setenv("ZOL_SIM_ROOT", root.path().c_str(), 1);
  ASSERT_FALSE(keyboard);
  EXPECT_EQ(keyboard.error().error, ENAMETOOLONG) << keyboard.error().description;
  EXPECT_TRUE(std::filesystem::is_empty(long_root + kRootOnly + "/vhidd_client"));
}

INSTANTIATE_TEST_SUITE_P(Versions, LongRoot, ::testing::Values("5.0.0", "8.0.0"),
                         [](const auto& info) { return "v" + std::string(1, info.param[0]); });

} // namespace
