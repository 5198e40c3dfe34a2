// The datagram protocols against the fake service: finding the service socket, the client socket
// file, heartbeats and their answers, and services that misbehave.
#include "datagram_protocol.h"
#include "karabiner_virtual_hid_client/virtual_keyboard.h"

#include "fake_service.h"
#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <array>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kvhc = karabiner_virtual_hid_client;
namespace detail = karabiner_virtual_hid_client::detail;

namespace {

constexpr const char* kRootOnly = "/Library/Application Support/org.pqrs/tmp/rootonly";

std::string client_socket(const sim::testing::SimRoot& root) {
  return root.at(std::string(kRootOnly) + "/vhidd_client/zol-client.sock");
}

bool is_socket(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

struct FolderCase {
  const char* name;
  std::vector<const char*> entries;
  const char* found; // nullptr: "not found"
};

class ServiceSocket : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ServiceSocket, IsTheEntryEndingInDotSock) {
  sim::testing::SimRoot root;
  std::string folder = root.at("/server");
  for (const char* name : GetParam().entries)
    root.write_file(std::string("/server/") + name, "");
  ::mkdir(folder.c_str(), 0755);
  auto found = detail::find_service_socket(folder);
  if (GetParam().found != nullptr) {
    ASSERT_TRUE(found) << found.error().description;
    EXPECT_EQ(*found, folder + "/" + GetParam().found);
  } else {
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().description, "not found");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ServiceSocket,
    ::testing::Values(FolderCase{"SockAmongOthers", {"a.txt", "b.sock"}, "b.sock"},
                      FolderCase{"NothingBeforeDotSock", {".sock"}, ".sock"},
                      FolderCase{"NoneEndsInDotSock", {"a.txt", "sock", "x.socket"}, nullptr},
                      FolderCase{"EmptyFolder", {}, nullptr},
                      FolderCase{"NameNotUtf8", {"bad\xff\xfe.sock"}, "bad\xff\xfe.sock"}),
    sim::testing::CaseName());

TEST(ServiceSocket, AMissingFolderIsAnErrorOfItsOwn) {
  sim::testing::SimRoot root;
  auto found = detail::find_service_socket(root.at("/absent"));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().error, ENOENT);
  EXPECT_NE(found.error().description, "not found");
}

TEST(HeartbeatAnswer, IsFiveBytesOrMoreBeginningWithZero) {
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_TRUE(detail::is_heartbeat_answer(Bytes{0, 0x88, 0x13, 0, 0}));
  EXPECT_TRUE(detail::is_heartbeat_answer(Bytes{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(detail::is_heartbeat_answer(Bytes{0, 0x88, 0x13, 0}));
  EXPECT_FALSE(detail::is_heartbeat_answer(Bytes{1, 0x88, 0x13, 0, 0}));
  EXPECT_FALSE(detail::is_heartbeat_answer(Bytes{}));
}

TEST(DatagramClient, ReplacesALeftoverClientSocketAndRemovesItsOwnAtTheEnd) {
  sim::testing::SimRoot root;
  kvhc_testing::FakeService fake({"--protocol", "v3_1"});
  ASSERT_TRUE(fake.ready());
  root.write_file(std::string(kRootOnly) + "/vhidd_client/zol-client.sock", "left over");
  {
    auto keyboard = kvhc::new_virtual_keyboard();
    ASSERT_TRUE(keyboard) << keyboard.error().description;
    EXPECT_TRUE(is_socket(client_socket(root)));
    ASSERT_TRUE((*keyboard)->post_keyboard_input_report({}));
  }
  EXPECT_FALSE(exists(client_socket(root)));
  ASSERT_TRUE(fake.wait_until([&](auto&) { return fake.requests().size() >= 3; }));
  std::string keyboard_post = fake.requests()[1];
  EXPECT_EQ(keyboard_post.size(), 73u * 2);
  EXPECT_EQ(keyboard_post.substr(0, 12), "016370040007");
}

TEST(DatagramClient, FailsWhenTheClientSocketCannotBeReplaced) {
  sim::testing::SimRoot root;
  kvhc_testing::FakeService fake({"--protocol", "v5"});
  ASSERT_TRUE(fake.ready());
  // A folder at the client socket's path cannot be unlinked.
  root.write_file(std::string(kRootOnly) + "/vhidd_client/zol-client.sock/x", "");
  int threads = kvhc_testing::threads();
  auto keyboard = kvhc::new_virtual_keyboard();
  ASSERT_FALSE(keyboard);
  EXPECT_EQ(kvhc_testing::threads_settled(threads), threads);
  EXPECT_TRUE(fake.requests(true).empty());
}

TEST(DatagramClient, KeepsUpHeartbeatsThroughJunkBeforeEachAnswer) {
  sim::testing::SimRoot root;
  kvhc_testing::FakeService fake({"--protocol", "v2", "--answer-junk"});
  ASSERT_TRUE(fake.ready());
  auto keyboard = kvhc::new_virtual_keyboard();
  ASSERT_TRUE(keyboard) << keyboard.error().description;
  // A second heartbeat only follows an answer; the short and the 0x01 datagrams before it are
  // read and dropped.
  ASSERT_TRUE(fake.wait_until([&](auto&) { return fake.heartbeats().size() >= 2; }));
  EXPECT_TRUE((*keyboard)->post_consumer_input_report({}));
}

// The service answers 1.5 s late; with junk, a short datagram and one beginning 0x01 come at
// once. A heartbeat that did not wait for the answer, or took junk for it, would go out before
// the answer came.
class HeartbeatWait : public ::testing::TestWithParam<bool> {};

TEST_P(HeartbeatWait, TheNextHeartbeatFollowsTheAnswer) {
  sim::testing::SimRoot root;
  std::vector<std::string> args{"--protocol", "v2_4", "--answer-delay", "1500"};
  if (GetParam())
    args.push_back("--answer-junk");
  kvhc_testing::FakeService fake(args);
  ASSERT_TRUE(fake.ready());
  auto keyboard = kvhc::new_virtual_keyboard();
  ASSERT_TRUE(keyboard) << keyboard.error().description;
  ASSERT_TRUE(fake.wait_until([&](auto&) { return fake.heartbeats().size() >= 2; }));
  std::vector<kvhc_testing::LogLine> log = fake.log();
  size_t first_answer = log.size();
  size_t second_heartbeat = log.size();
  size_t heartbeats = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].kind == "send" && log[i].text == "0088130000" && first_answer == log.size())
      first_answer = i;
    if (log[i].kind == "recv" && kvhc_testing::is_heartbeat(log[i].text) && ++heartbeats == 2)
      second_heartbeat = i;
  }
  ASSERT_LT(first_answer, log.size());
  EXPECT_LT(first_answer, second_heartbeat);
}

INSTANTIATE_TEST_SUITE_P(Answers, HeartbeatWait, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "junk" : "late"; });

TEST(DatagramClient, DestructionWakesAHeartbeatThatWaitsForAnAnswer) {
  sim::testing::SimRoot root;
  kvhc_testing::FakeService fake({"--protocol", "v5", "--no-answer"});
  ASSERT_TRUE(fake.ready());
  int threads = kvhc_testing::threads();
  int descriptors = kvhc_testing::open_descriptors();
  {
    auto keyboard = kvhc::new_virtual_keyboard();
    ASSERT_TRUE(keyboard) << keyboard.error().description;
    ASSERT_TRUE(fake.wait_until([&](auto&) { return !fake.heartbeats().empty(); }));
  }
  // The destruction returned: the waiting thread has ended and the socket file is gone.
  EXPECT_EQ(kvhc_testing::threads_settled(threads), threads);
  EXPECT_EQ(kvhc_testing::open_descriptors(), descriptors);
  EXPECT_FALSE(exists(client_socket(root)));
  ASSERT_TRUE(fake.wait_until([&](auto&) { return fake.requests().size() >= 2; }));
  EXPECT_EQ(fake.requests().back(), "0163700500"
                                    "02");
}

struct GoneCase {
  const char* name;
  const char* option;
  int error;
};

class ServiceGone : public ::testing::TestWithParam<GoneCase> {};

TEST_P(ServiceGone, PostsFailOnceTheServiceSocketIsClosedOrRemoved) {
  sim::testing::SimRoot root;
  // After two datagrams, the first heartbeat and the initialize, in whichever order they come.
  kvhc_testing::FakeService fake({"--protocol", "v3", GetParam().option, "2"});
  ASSERT_TRUE(fake.ready());
  auto keyboard = kvhc::new_virtual_keyboard();
  ASSERT_TRUE(keyboard) << keyboard.error().description;
  ASSERT_TRUE(fake.wait_until([&](const std::vector<kvhc_testing::LogLine>& log) {
    for (const auto& l : log)
      if (l.kind == "closed" || l.kind == "removed")
        return true;
    return false;
  }));
  auto posted = (*keyboard)->post_keyboard_input_report({});
  ASSERT_FALSE(posted);
  EXPECT_EQ(posted.error().error, GetParam().error) << posted.error().description;
}

INSTANTIATE_TEST_SUITE_P(Gone, ServiceGone,
                         ::testing::Values(GoneCase{"closed", "--close-after", ECONNREFUSED},
                                           GoneCase{"removed", "--remove-after", ENOENT}),
                         sim::testing::CaseName());

} // namespace
