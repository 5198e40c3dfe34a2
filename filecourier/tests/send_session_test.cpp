// The rules of a send session, against a scripted file system and recorded events: the request
// sequences with their room and digests, every failure a send can end with, and a file replaced
// between two of its ranges.
#include "send_session.h"
#include "sim/testing/case_name.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace filecourier {
namespace {

// A scripted file: its bytes, its identity and its modification time as they are now.
struct ScriptFile {
  ScriptFile(std::string bytes = {}, std::uint64_t inode = 1, std::optional<double> modified = {},
             std::optional<Failure> read_failure = {}, std::optional<Failure> modified_failure = {})
      : bytes(std::move(bytes)), inode(inode), modified(modified),
        read_failure(std::move(read_failure)), modified_failure(std::move(modified_failure)) {}

  std::string bytes;
  std::uint64_t inode;
  std::optional<double> modified;
  std::optional<Failure> read_failure;
  std::optional<Failure> modified_failure;
  std::uint64_t device = 7;
};

// The files by handle ("f0", "f1", ...).
using Script = std::map<std::string, ScriptFile>;

class ScriptedBackend final : public SendBackend {
public:
  explicit ScriptedBackend(Script& script) : s_(script) {}

  tl::expected<ReadBytes, Failure> read_at(std::span<const std::uint8_t> handle,
                                           std::uint64_t offset, std::uint64_t length) override {
    const ScriptFile& file = s_.at(std::string(handle.begin(), handle.end()));
    if (file.read_failure)
      return tl::unexpected(*file.read_failure);
    std::string bytes = offset < file.bytes.size() ? file.bytes.substr(offset, length) : "";
    return ReadBytes{{bytes.begin(), bytes.end()},
                     platform::ItemIdentity{file.device, file.inode, {}}};
  }
  tl::expected<std::optional<double>, Failure>
  modified(std::span<const std::uint8_t> handle) override {
    const ScriptFile& file = s_.at(std::string(handle.begin(), handle.end()));
    if (file.modified_failure)
      return tl::unexpected(*file.modified_failure);
    return file.modified;
  }

private:
  Script& s_;
};

std::string hex8(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
    out += std::string{kHex[bytes[i] >> 4], kHex[bytes[i] & 15]};
  return out;
}

// The first four bytes of a text's SHA-256, in hex.
std::string digest_of(std::string_view text) {
  Sha256 sha;
  sha.update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  Digest d = sha.finish();
  return hex8(d);
}

// "data T R F OFFSET LENGTH [DIGEST]" and "error T KIND MESSAGE".
class RecordedEvents final : public SendEvents {
public:
  explicit RecordedEvents(std::vector<std::string>& log) : log_(log) {}
  void data(std::uint32_t t, std::uint32_t r, std::uint32_t f, std::uint64_t offset,
            std::span<const std::uint8_t> piece, const std::optional<Digest>& digest) override {
    log_.push_back("data " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(f) +
                   " " + std::to_string(offset) + " " + std::to_string(piece.size()) +
                   (digest ? " " + hex8(*digest) : ""));
  }
  void error(std::uint32_t t, Failure failure) override {
    log_.push_back("error " + std::to_string(t) + " " + std::string(as_str(failure.kind)) + " " +
                   failure.message);
  }

private:
  std::vector<std::string>& log_;
};

TransferEntry file(std::uint64_t size, std::optional<double> modified = std::nullopt) {
  return TransferEntry{modified, "f", size, false, false};
}
TransferEntry folder() { return TransferEntry{{}, "d", 0, true, false}; }

struct Request {
  std::uint32_t request_id;
  std::uint32_t file_index;
  std::uint64_t offset;
  std::uint64_t length;
  std::uint32_t transfer_id = 1;
};
struct Room {
  std::uint32_t transfer_id = 1;
};
struct Abort {
  std::uint32_t transfer_id = 1;
};
/// Begins send `transfer_id` of the case's entries again (with its own log prefix "second ").
struct BeginAgain {
  std::uint32_t transfer_id = 1;
};
using Change = std::function<void(Script&)>;
using Step = std::variant<Request, Room, Abort, BeginAgain, Change>;

struct SequenceCase {
  const char* name;
  std::vector<TransferEntry> entries;
  Script files; ///< handle "f<i>" for entry i
  std::vector<Step> steps;
  std::vector<std::string> log;
  std::size_t handles = SIZE_MAX; ///< how many handles begin gets; all by default
};

class SendSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SendSequence, AnswersAsTheRulesSay) {
  const SequenceCase& c = GetParam();
  Script script = c.files;
  SendSessions sessions(std::make_unique<ScriptedBackend>(script));
  std::vector<std::string> log, second;
  auto handles = [&] {
    std::vector<Handle> out;
    for (std::size_t i = 0; i < c.entries.size() && i < c.handles; ++i) {
      std::string name = "f" + std::to_string(i);
      out.emplace_back(name.begin(), name.end());
    }
    return out;
  };
  sessions.begin(1, c.entries, handles(), std::make_unique<RecordedEvents>(log));
  for (const Step& step : c.steps) {
    if (auto* r = std::get_if<Request>(&step))
      sessions.request(r->transfer_id, r->request_id, r->file_index, r->offset, r->length);
    else if (auto* room = std::get_if<Room>(&step))
      sessions.room(room->transfer_id);
    else if (auto* abort = std::get_if<Abort>(&step))
      sessions.abort(abort->transfer_id);
    else if (auto* again = std::get_if<BeginAgain>(&step))
      sessions.begin(again->transfer_id, c.entries, handles(),
                     std::make_unique<RecordedEvents>(second));
    else
      std::get<Change>(step)(script);
  }
  for (const std::string& line : second)
    log.push_back("second " + line);
  EXPECT_EQ(log, c.log);
}

const std::string kBig(262144, 'b');
const std::string kHundred(100, 'h');
const std::string kSix = "sixsix";

Change set_bytes(std::string file, std::string bytes) {
  return [=](Script& s) { s[file].bytes = bytes; };
}

std::vector<SequenceCase> sequence_cases() {
  const double kTime = 1700000000123.0;
  const std::string range_of = "error 1 protocol the other side asked for ";
  return {
      {"eight_pieces_digest_on_the_eighth",
       {file(262144)},
       {{"f0", {kBig}}},
       {Request{5, 0, 0, 262144}},
       {"data 1 5 0 0 32768", "data 1 5 0 32768 32768", "data 1 5 0 65536 32768",
        "data 1 5 0 98304 32768", "data 1 5 0 131072 32768", "data 1 5 0 163840 32768",
        "data 1 5 0 196608 32768", "data 1 5 0 229376 32768 " + digest_of(kBig)}},
      {"two_ranges_digest_on_the_second",
       {file(100)},
       {{"f0", {kHundred}}},
       {Request{1, 0, 0, 60}, Room{}, Request{2, 0, 60, 40}},
       {"data 1 1 0 0 60", "data 1 2 0 60 40 " + digest_of(kHundred)}},
      {"continuity",
       {file(100)},
       {{"f0", {kHundred}}},
       {Request{1, 0, 0, 60}, Request{2, 0, 50, 50}},
       {"data 1 1 0 0 60",
        "error 1 protocol the other side asked for file 0 from 50, not from 60 where its last "
        "request ended"}},
      {"first_range_not_at_zero",
       {file(100)},
       {{"f0", {kHundred}}},
       {Request{1, 0, 10, 10}},
       {"error 1 protocol the other side asked for file 0 from 10, not from 0 where its last "
        "request ended"}},
      {"length_zero",
       {file(100)},
       {{"f0", {kHundred}}},
       {Request{1, 0, 0, 0}},
       {range_of + "0 bytes at 0 of file 0, which is not a range it was offered"}},
      {"one_byte_over_the_limit",
       {file(300000)},
       {{"f0", {std::string(300000, 'x')}}},
       {Request{1, 0, 0, 262145}},
       {range_of + "262145 bytes at 0 of file 0, which is not a range it was offered"}},
      {"a_folder",
       {folder()},
       {{"f0", {}}},
       {Request{1, 0, 0, 1}},
       {range_of + "1 bytes at 0 of file 0, which is not a range it was offered"}},
      {"an_empty_file",
       {file(0)},
       {{"f0", {}}},
       {Request{1, 0, 0, 1}},
       {range_of + "1 bytes at 0 of file 0, which is not a range it was offered"}},
      {"beyond_the_entries",
       {file(100)},
       {{"f0", {kHundred}}},
       {Request{1, 1, 0, 1}},
       {range_of + "1 bytes at 0 of file 1, which is not a range it was offered"}},
      {"beyond_the_size",
       {file(100)},
       {{"f0", {kHundred}}},
       {Request{1, 0, 0, 101}},
       {range_of + "101 bytes at 0 of file 0, which is not a range it was offered"}},
      {"offset_and_length_overflow",
       {file(100)},
       {{"f0", {kHundred}}},
       {Request{1, 0, std::numeric_limits<std::uint64_t>::max(), 2}},
       {range_of + "2 bytes at 18446744073709551615 of file 0, which is not a range it was "
                   "offered"}},
      {"fewer_handles_than_entries",
       {file(6), file(6)},
       {{"f0", {kSix}}},
       {Request{1, 1, 0, 6}},
       {range_of + "6 bytes at 0 of file 1, which is not a range it was offered"},
       1},
      {"a_fifth_request_while_four_wait",
       {file(6)},
       {{"f0", {kSix}}},
       {Request{0, 0, 0, 1}, Request{1, 0, 1, 1}, Request{2, 0, 2, 1}, Request{3, 0, 3, 1},
        Request{4, 0, 4, 1}, Request{5, 0, 5, 1}},
       {"data 1 0 0 0 1", "error 1 protocol the other side has more than 4 requests open at once"}},
      {"each_room_releases_one",
       {file(6)},
       {{"f0", {kSix}}},
       {Request{0, 0, 0, 2}, Request{1, 0, 2, 2}, Request{2, 0, 4, 2}, Room{}, Room{}, Room{}},
       {"data 1 0 0 0 2", "data 1 1 0 2 2", "data 1 2 0 4 2 " + digest_of(kSix)}},
      {"room_kept_for_the_next_request",
       {file(6)},
       {{"f0", {kSix}}},
       {Request{0, 0, 0, 3}, Room{}, Room{}, Request{1, 0, 3, 3}, Request{2, 0, 6, 0}},
       {"data 1 0 0 0 3", "data 1 1 0 3 3 " + digest_of(kSix),
        range_of + "0 bytes at 6 of file 0, which is not a range it was offered"}},
      {"files_interleave",
       {file(6), folder(), file(100)},
       {{"f0", {kSix}}, {"f1", {}}, {"f2", {kHundred}}},
       {Request{0, 2, 0, 50}, Room{}, Request{1, 0, 0, 6}, Room{}, Request{2, 2, 50, 50}},
       {"data 1 0 2 0 50", "data 1 1 0 0 6 " + digest_of(kSix),
        "data 1 2 2 50 50 " + digest_of(kHundred)}},
      {"shorter_at_the_range_past_its_new_end",
       {file(100)},
       {{"f0", {kHundred}}},
       {Request{1, 0, 0, 40}, set_bytes("f0", std::string(70, 'h')), Room{}, Request{2, 0, 40, 30},
        Room{}, Request{3, 0, 70, 30}},
       {"data 1 1 0 0 40", "data 1 2 0 40 30",
        "error 1 sourceChanged file 0 is shorter than when it was offered"}},
      {"longer_at_its_last_range",
       {file(6)},
       {{"f0", {kSix + "!"}}},
       {Request{1, 0, 0, 3}, Room{}, Request{2, 0, 3, 3}},
       {"data 1 1 0 0 3", "error 1 sourceChanged file 0 is longer than when it was offered"}},
      {"touched_after_it_was_offered",
       {file(6, kTime)},
       {{"f0", {kSix, 1, kTime + 1}}},
       {Request{1, 0, 0, 6}},
       {"error 1 sourceChanged file 0 was changed after it was offered"}},
      {"a_NaN_time_is_not_the_offered_one",
       {file(6, kTime)},
       {{"f0", {kSix, 1, std::numeric_limits<double>::quiet_NaN()}}},
       {Request{1, 0, 0, 6}},
       {"error 1 sourceChanged file 0 was changed after it was offered"}},
      {"the_same_time_and_an_unknown_time_pass",
       {file(6, kTime), file(6, kTime)},
       {{"f0", {kSix, 1, kTime}}, {"f1", {kSix, 2, std::nullopt}}},
       {Request{1, 0, 0, 6}, Room{}, Request{2, 1, 0, 6}},
       {"data 1 1 0 0 6 " + digest_of(kSix), "data 1 2 1 0 6 " + digest_of(kSix)}},
      {"replaced_between_two_ranges",
       {file(6)},
       {{"f0", {kSix}}},
       {Request{1, 0, 0, 3}, [](Script& s) { s["f0"] = ScriptFile("SIXSIX", 2); }, Room{},
        Request{2, 0, 3, 3}},
       {"data 1 1 0 0 3", "error 1 sourceChanged file 0 was changed after it was offered"}},
      {"replaced_by_a_file_whose_device_differs_above_32_bits",
       {file(6)},
       {{"f0", {kSix}}},
       {Request{1, 0, 0, 3}, [](Script& s) { s["f0"].device += 1ull << 32; }, Room{},
        Request{2, 0, 3, 3}},
       {"data 1 1 0 0 3", "error 1 sourceChanged file 0 was changed after it was offered"}},
      {"a_read_failure",
       {file(6)},
       {{"f0", {kSix, 1, {}, Failure(Kind::NotFound, "No such file or directory (os error 2)")}}},
       {Request{1, 0, 0, 6}},
       {"error 1 notFound could not read the file: No such file or directory (os error 2)"}},
      {"a_failure_of_the_modified_time",
       {file(6, kTime)},
       {{"f0", {kSix, 1, {}, {}, Failure(Kind::AccessDenied, "Permission denied (os error 13)")}}},
       {Request{1, 0, 0, 6}},
       {"error 1 accessDenied could not read the file: Permission denied (os error 13)"}},
      {"busy_and_the_first_goes_on",
       {file(6)},
       {{"f0", {kSix}}},
       {BeginAgain{}, Request{1, 0, 0, 6}},
       {"data 1 1 0 0 6 " + digest_of(kSix),
        "second error 1 busy a transfer with this id is already in progress"}},
      {"after_a_failure_the_id_is_ignored",
       {file(6)},
       {{"f0", {kSix}}},
       {Request{1, 0, 0, 0}, Request{2, 0, 0, 6}, Room{}},
       {range_of + "0 bytes at 0 of file 0, which is not a range it was offered"}},
      {"unknown_ids_are_ignored",
       {file(6)},
       {{"f0", {kSix}}},
       {Request{1, 0, 0, 0, 2}, Room{2}, Abort{2}, Request{1, 0, 0, 6}},
       {"data 1 1 0 0 6 " + digest_of(kSix)}},
      {"abort_ends_without_an_event",
       {file(6)},
       {{"f0", {kSix}}},
       {Request{1, 0, 0, 3}, Request{2, 0, 3, 3}, Abort{}, Room{}, Request{3, 0, 0, 6}},
       {"data 1 1 0 0 3"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, SendSequence, ::testing::ValuesIn(sequence_cases()),
                         sim::testing::CaseName());

} // namespace
} // namespace filecourier
