// The kinds, the mapping of I/O errors and the joined-list form of messages.
#include "failure.h"

#include "sim/testing/case_name.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace filecourier {
namespace {

TEST(Kind, StringsInOrder) {
  const std::vector<std::string> expected = {"cancelled",
                                             "denied",
                                             "accessDenied",
                                             "notFound",
                                             "destinationExists",
                                             "invalidPath",
                                             "insufficientSpace",
                                             "sourceChanged",
                                             "timeout",
                                             "busy",
                                             "unsupported",
                                             "protocol",
                                             "other"};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(as_str(static_cast<Kind>(i)), expected[i]) << i;
}

std::string system_text(int number) {
  return std::string(std::strerror(number)) + " (os error " + std::to_string(number) + ")";
}

struct SystemCase {
  const char* name;
  int number;
  Kind kind;
  const char* fixed_message; // null: the system's own text
};

class FromIoSystem : public ::testing::TestWithParam<SystemCase> {};

TEST_P(FromIoSystem, KindAndMessage) {
  const SystemCase& c = GetParam();
  Failure f = from_io(IoError::system(c.number));
  EXPECT_EQ(as_str(f.kind), as_str(c.kind));
  EXPECT_EQ(f.message, c.fixed_message ? std::string(c.fixed_message) : system_text(c.number));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FromIoSystem,
    ::testing::Values(SystemCase{"ENOENT", ENOENT, Kind::NotFound, nullptr},
                      SystemCase{"EACCES", EACCES, Kind::AccessDenied, nullptr},
                      SystemCase{"EPERM", EPERM, Kind::AccessDenied, nullptr},
                      SystemCase{"EEXIST", EEXIST, Kind::DestinationExists, nullptr},
                      SystemCase{"ENOSPC", ENOSPC, Kind::InsufficientSpace, nullptr},
                      SystemCase{"EDQUOT", EDQUOT, Kind::InsufficientSpace, nullptr},
                      SystemCase{"EINTR", EINTR, Kind::Other, nullptr},
                      SystemCase{"ENOTDIR", ENOTDIR, Kind::Other, nullptr},
                      SystemCase{"EFBIG", EFBIG, Kind::Other,
                                 "The file is too large for the destination's file system."},
                      SystemCase{"ENAMETOOLONG", ENAMETOOLONG, Kind::InvalidPath,
                                 "The name or path is too long."}),
    sim::testing::CaseName());

TEST(FromIo, SystemTextNamesTheLinuxNumber) {
  EXPECT_EQ(IoError::system(ENOENT).text(), "No such file or directory (os error 2)");
  EXPECT_EQ(IoError::system(ENAMETOOLONG).text(), "File name too long (os error 36)");
}

TEST(FromIo, OwnErrorsByCategory) {
  struct Case {
    IoCategory category;
    Kind kind;
  } cases[] = {{IoCategory::NotFound, Kind::NotFound},
               {IoCategory::PermissionDenied, Kind::AccessDenied},
               {IoCategory::AlreadyExists, Kind::DestinationExists},
               {IoCategory::Interrupted, Kind::Cancelled},
               {IoCategory::InvalidInput, Kind::Other},
               {IoCategory::Other, Kind::Other}};
  for (const Case& c : cases) {
    Failure f = from_io(IoError::own(c.category, "own text"));
    EXPECT_EQ(as_str(f.kind), as_str(c.kind));
    EXPECT_EQ(f.message, "own text");
  }
}

TEST(ListSome, FirstFiveThenACount) {
  std::vector<std::string> texts = {"a", "b", "c", "d", "e", "f", "g"};
  EXPECT_EQ(list_some(texts), "a; b; c; d; e; and 2 more");
  EXPECT_EQ(list_some(std::span(texts).first(6)), "a; b; c; d; e; and 1 more");
  EXPECT_EQ(list_some(std::span(texts).first(5)), "a; b; c; d; e");
  EXPECT_EQ(list_some(std::span(texts).first(1)), "a");
  EXPECT_EQ(list_some({}), "");
}

} // namespace
} // namespace filecourier
