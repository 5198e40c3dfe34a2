// The rules of an upload's session, against a scripted file system and recorded events: the group
// validation, the request sequence and its flow control, every fault while data arrives, and the
// removal of what an upload made.
#include "macos/handle.h"
#include "sha256.h"
#include "sim/testing/case_name.h"
#include "upload_session.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace filecourier {
namespace {

// What the scripted file system holds and was asked, shared with the test.
struct Script {
  std::set<std::string> present;              ///< full paths that look_up finds
  // Compared with the entry's index: 2 lets entries 0 and 1 be made and fails at the third.
  // SIZE_MAX is beyond what the 32-bit index reaches, so creation then succeeds.
  std::size_t fail_creation_after = SIZE_MAX; ///< entries made before creation fails
  std::optional<Failure> open_failure;
  std::optional<Failure> write_failure;
  std::vector<std::string> left;            ///< texts of items that discard_created cannot remove
  std::map<std::string, std::string> files; ///< relative path → bytes written
  std::vector<std::string> calls;
};

// The sessions own this object while the test keeps the Script, so the test can still read the
// calls after the sessions are gone. The Script must therefore outlive the sessions.
class ScriptedBackend final : public UploadBackend {
public:
  explicit ScriptedBackend(Script& script) : s_(script) {}

  // Success means that something is at the path. A free name is reported as ENOENT, which the
  // validation has to take as good news and not as a fault.
  tl::expected<void, IoError> look_up(const std::string& path) override {
    if (s_.present.contains(path))
      return {};
    return tl::unexpected(IoError::system(ENOENT));
  }
  tl::expected<CreatedGroup, CreationFailure>
  create(const std::string& destination, std::span<const TransferEntry> entries) override {
    CreatedGroup group;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      if (i == s_.fail_creation_after)
        return tl::unexpected(CreationFailure{Failure(Kind::DestinationExists, "File exists"),
                                              std::move(group.created)});
      const TransferEntry& e = entries[i];
      auto identity = std::make_shared<SharedIdentity>(platform::ItemIdentity{1, i, {}});
      // An OpenFile carries no path, so the address of the shared identity is the key that leads
      // write_at and set_modified back to the entry's name. Created item and pending file hold the
      // same identity for this reason.
      names_[identity.get()] = e.path;
      group.created.push_back(
          CreatedItem{e.path, destination + "/" + e.path, nullptr, identity, e.is_folder});
      // Files are keyed by entry index, with folders leaving gaps: for a folder at 0 and a file at
      // 1, the only key is 1. This matches the file numbers used in requests.
      if (!e.is_folder)
        group.files.emplace(i, PendingFile{e.path, destination + "/" + e.path, nullptr, identity});
      s_.calls.push_back("create " + e.path);
    }
    return group;
  }
  tl::expected<OpenFile, Failure> open(PendingFile file) override {
    // The call is logged before the scripted failure is looked at, so a refused open still shows
    // in the calls.
    s_.calls.push_back("open " + file.relative_path);
    if (s_.open_failure)
      return tl::unexpected(*s_.open_failure);
    return OpenFile{file.identity, {}};
  }
  tl::expected<void, Failure> write_at(OpenFile& file, std::uint64_t offset,
                                       std::span<const std::uint8_t> bytes) override {
    // A scripted write failure leaves the content as it was. Writes are not put in the calls; a
    // test sees them through the files map.
    if (s_.write_failure)
      return tl::unexpected(*s_.write_failure);
    std::string& content = s_.files[names_[file.identity.get()]];
    // The content grows when needed and never shrinks: 2 bytes at offset 3 make a 3-byte file 5
    // bytes long, while a write inside it keeps the length. A gap before the offset would be
    // filled with zeros.
    content.resize(std::max<std::size_t>(content.size(), offset + bytes.size()));
    std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(offset));
    return {};
  }
  tl::expected<void, Failure> set_modified(const OpenFile& file, FileTime time) override {
    s_.calls.push_back("time " + names_[file.identity.get()] + " " + std::to_string(time.seconds));
    return {};
  }
  void give_folders_their_times(const std::vector<CreatedItem>& created,
                                std::span<const FolderTime> times) override {
    // The times are applied from last to first, so with folders in entry order, where a parent
    // precedes its children, an inner folder gets its time before the one around it.
    for (auto it = times.rbegin(); it != times.rend(); ++it)
      s_.calls.push_back("time " + created[it->entry_index].relative_path + " " +
                         std::to_string(it->time.seconds));
  }
  std::vector<std::string> discard_created(std::vector<CreatedItem> created) override {
    // Backward through the creation order means contents before their folder, as a real folder can
    // only be removed once empty. The scripted leftovers are returned whatever was passed in.
    for (auto it = created.rbegin(); it != created.rend(); ++it)
      s_.calls.push_back("remove " + it->relative_path);
    return s_.left;
  }

private:
  Script& s_;
  std::map<const SharedIdentity*, std::string> names_;
};

// Each upload owns its own recorder, but all of them write into the test's one log, so the order
// of events across several ids can be compared as a single list.
class RecordedEvents final : public UploadEvents {
public:
  explicit RecordedEvents(std::vector<std::string>& log) : log_(log) {}
  void accepted(std::uint32_t id) override { log_.push_back("accepted " + std::to_string(id)); }
  void rejected(std::uint32_t id, Failure f) override {
    log_.push_back("rejected " + std::to_string(id) + " " + std::string(as_str(f.kind)) + " " +
                   f.message);
  }
  // The line reads upload id, request number, file index, offset, length: "request 1 4 1 0 3" is
  // upload 1's request 4, for 3 bytes from the start of the file at index 1.
  void request_file(std::uint32_t id, std::uint32_t n, std::uint32_t file, std::uint64_t offset,
                    std::uint64_t length) override {
    log_.push_back("request " + std::to_string(id) + " " + std::to_string(n) + " " +
                   std::to_string(file) + " " + std::to_string(offset) + " " +
                   std::to_string(length));
  }
  void complete(std::uint32_t id) override { log_.push_back("complete " + std::to_string(id)); }

private:
  std::vector<std::string>& log_;
};

// Modified times are given in milliseconds, so 1000 here appears as "time A 1" in the calls, where
// the backend logs whole seconds.
TransferEntry folder(std::string path, std::optional<double> modified = std::nullopt) {
  return TransferEntry{modified, std::move(path), 0, true, false};
}
TransferEntry file(std::string path, std::uint64_t size,
                   std::optional<double> modified = std::nullopt) {
  return TransferEntry{modified, std::move(path), size, false, false};
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }
// Copies the fixed-size digest into a vector, the form that a Chunk takes it in.
std::vector<std::uint8_t> digest_of(std::string_view text) {
  Sha256 sha;
  sha.update(bytes_of(text));
  Digest d = sha.finish();
  return {d.begin(), d.end()};
}

class UploadSessionTest : public ::testing::Test {
protected:
  void begin(std::uint32_t id, std::vector<TransferEntry> entries) {
    sessions.start(id, destination, std::move(entries), std::make_unique<RecordedEvents>(log));
  }
  // The last argument is the text whose digest is sent, not a digest. Passing the file's whole
  // content gives a right one, other text gives a wrong one, and leaving it out sends none.
  tl::expected<void, Failure> chunk(std::uint32_t id, std::uint32_t n, std::uint32_t file,
                                    std::uint64_t offset, std::string_view data,
                                    std::optional<std::string_view> digest = std::nullopt) {
    return sessions.write_chunk(Chunk{id, n, file, offset, bytes_of(data),
                                      digest ? std::optional(digest_of(*digest)) : std::nullopt});
  }
  // Taking the log also empties it, so the next comparison sees only what happened since. Tests
  // call it without using the result to drop the events of the set-up.
  std::vector<std::string> take_log() { return std::exchange(log, {}); }

  // Declared before the sessions so that it is destroyed after them: ending the sessions removes
  // running uploads, and the backend writes those calls into this script.
  Script script;
  Handle destination = handle_from_path("/dest");
  UploadSessions sessions{std::make_unique<ScriptedBackend>(script)};
  std::vector<std::string> log;
};

// Rows that give only a name and entries go to /dest. The kind counts only when a message is set,
// so passing rows carry one that is not looked at.
struct ValidationCase {
  const char* name;
  std::vector<TransferEntry> entries;
  std::string destination = "/dest";
  Kind kind = Kind::InvalidPath;
  std::string message; ///< empty: the group may be uploaded
};

// The separator goes between the parts only: 65 times "a" with "/" gives 65 names and 64 slashes,
// one level past the depth allowed.
std::string repeat(std::string_view part, std::size_t times, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += (i > 0 ? std::string(separator) : "") + std::string(part);
  return out;
}

std::vector<ValidationCase> validation_cases() {
  // All the entries share one path, so the group also breaks the rule on duplicates. The expected
  // message shows that the count is checked before any entry is compared.
  std::vector<TransferEntry> many(100001, file("x", 0));
  // Each path has the 4096 bytes allowed for one entry, so only the sum is at fault: 8192 of them
  // make exactly 33554432 bytes, and the 8193rd goes over.
  std::vector<TransferEntry> long_paths(8193, file(std::string(4096, 'p'), 0));
  std::string deep = repeat("a", 65, "/");
  // With the slash that joins them, a name of 22 bytes makes 1000 + 1 + 22 = 1023 bytes, the
  // longest that passes, and one of 23 bytes makes 1024.
  std::string long_destination = "/" + std::string(999, 'd'); // 1000 bytes
  // Names are compared without regard to case and to how accents are encoded: a precomposed é
  // equals e followed by a combining accent, and "ß" equals "SS". That makes a duplicate of two
  // entries at the same place, but it also lets a file find its folder under another spelling, as
  // the last row does.
  return {
      {"entry_count", many, "/dest", Kind::InvalidPath,
       "the group has 100001 entries, more than the 100000 allowed"},
      {"path_bytes", long_paths, "/dest", Kind::InvalidPath,
       "the group's paths take 33558528 bytes together, more than the 33554432 allowed"},
      {"too_long",
       {file(std::string(4097, 'l'), 1)},
       "/dest",
       Kind::InvalidPath,
       "entry 0 (\"" + std::string(4097, 'l') + "\") is too long"},
      {"nested_too_deeply",
       {file(deep, 1)},
       "/dest",
       Kind::InvalidPath,
       "entry 0 (\"" + deep + "\") is nested too deeply"},
      {"empty_part",
       {folder("a"), file("a/", 1)},
       "/dest",
       Kind::InvalidPath,
       "entry 1 (\"a/\") has an empty, \".\" or \"..\" name"},
      {"colon",
       {file("a:b", 1)},
       "/dest",
       Kind::InvalidPath,
       "entry 0 (\"a:b\") has \":\" or \"\\\" in its name, which the file browser does not allow"},
      {"folder_with_a_size",
       {TransferEntry{{}, "d", 1, true, false}},
       "/dest",
       Kind::InvalidPath,
       "entry 0 (\"d\") is a folder with a size"},
      {"large_sizes_pass",
       {file("a", (1ull << 53) - 1), file("b", (1ull << 53) - 1)},
       "/dest",
       Kind::InvalidPath,
       ""},
      {"same_place_apart_from_case",
       {folder("Docs"), file("docs", 1)},
       "/dest",
       Kind::InvalidPath,
       "entry 1 (\"docs\") names the same place as an earlier entry"},
      {"same_place_apart_from_accents",
       {file("caf\xC3\xA9", 1), file("cafe\xCC\x81", 1)},
       "/dest",
       Kind::InvalidPath,
       "entry 1 (\"cafe\xCC\x81\") names the same place as an earlier entry"},
      {"before_its_folder",
       {file("x/y", 1), folder("x")},
       "/dest",
       Kind::InvalidPath,
       "entry 0 (\"x/y\") comes before the folder it is in"},
      {"inside_a_file",
       {file("f", 1), file("f/g", 1)},
       "/dest",
       Kind::InvalidPath,
       "entry 1 (\"f/g\") is inside something that is a file"},
      {"full_path_1023", {file(std::string(22, 'n'), 1)}, long_destination, Kind::InvalidPath, ""},
      {"full_path_1024",
       {file(std::string(23, 'n'), 1)},
       long_destination,
       Kind::InvalidPath,
       "\"" + std::string(23, 'n') +
           "\" would have a path of 1024 bytes there, longer than a Mac can open (1023)"},
      {"name_present",
       {folder("present")},
       "/dest",
       Kind::DestinationExists,
       "\"present\" already exists in the destination folder"},
      {"only_top_level_names_looked_up",
       {folder("d"), file("d/present", 1)},
       "/dest",
       Kind::InvalidPath,
       ""},
      {"rewritten_below_its_folder",
       {folder("Stra\xC3\x9F"
               "e"),
        file("STRASSE/x", 1)},
       "/dest",
       Kind::InvalidPath,
       ""},
  };
}

class GroupValidation : public UploadSessionTest,
                        public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(GroupValidation, RefusesTheFirstBrokenRule) {
  const ValidationCase& c = GetParam();
  // The second path exists too, yet the group with d/present must pass: d itself is free, so
  // nothing can be below it, and only top-level names are looked up.
  script.present = {"/dest/present", "/dest/d/present"};
  auto checked = sessions.prepare_group(handle_from_path(c.destination), c.entries);
  if (c.message.empty()) {
    EXPECT_TRUE(checked) << checked.error().message;
    return;
  }
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().kind, c.kind);
  EXPECT_EQ(checked.error().message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Table, GroupValidation, ::testing::ValuesIn(validation_cases()),
                         sim::testing::CaseName());

TEST_F(UploadSessionTest, TotalSizeOverflowIsRefused) {
  std::vector<TransferEntry> entries;
  // 2048 files of 2^53 - 1 bytes add up to 2^64 - 2048, which still fits in 64 bits. The next one
  // does not, so the error names index 2048, and each size alone is within its limit.
  for (int i = 0; i < 2049; ++i)
    entries.push_back(file("f" + std::to_string(i), (1ull << 53) - 1));
  auto checked = sessions.prepare_group(destination, entries);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message,
            "entry 2048 (\"f2048\") makes the group's total size overflow");
}

TEST_F(UploadSessionTest, AFolderPartIsSpelledAsItsFolderEntry) {
  // On a file system that tells case apart, "docs/a.txt" would miss the folder made as "Docs", so
  // the path is rewritten to the folder's spelling before anything is created. The file keeps its
  // index 1 in the request.
  begin(1, {folder("Docs"), file("docs/a.txt", 1)});
  EXPECT_EQ(script.calls, (std::vector<std::string>{"create Docs", "create Docs/a.txt"}));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"accepted 1", "request 1 0 1 0 1"}));
}

// The sizes become files f0, f1 and so on, and the requests are those made at the start, before
// any data has arrived.
struct SequenceCase {
  const char* name;
  std::vector<std::uint64_t> sizes;
  std::vector<std::string> first_requests;
};

class RequestSequence : public UploadSessionTest,
                        public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(RequestSequence, AsksInPiecesOfAtMostTheChunkSize) {
  std::vector<TransferEntry> entries;
  // The files lie at the top level without folders, so a file's index in the sizes is also the
  // file number in its requests.
  for (std::size_t i = 0; i < GetParam().sizes.size(); ++i)
    entries.push_back(file("f" + std::to_string(i), GetParam().sizes[i]));
  begin(3, entries);
  std::vector<std::string> expected = {"accepted 3"};
  expected.insert(expected.end(), GetParam().first_requests.begin(),
                  GetParam().first_requests.end());
  EXPECT_EQ(take_log(), expected);
}

// A piece is at most 262144 bytes and at most four requests are outstanding. 1048576 bytes take
// all four, so the second file must wait. Empty files get no request and use no request number,
// but they keep their index: the sizes 0, 2, 0, 3 give request 0 for file 1 and request 1 for file
// 3.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestSequence,
    ::testing::Values(SequenceCase{"one_chunk", {262144}, {"request 3 0 0 0 262144"}},
                      SequenceCase{"one_byte_more",
                                   {262145},
                                   {"request 3 0 0 0 262144", "request 3 1 0 262144 1"}},
                      SequenceCase{"one_byte", {1}, {"request 3 0 0 0 1"}},
                      SequenceCase{"four_at_most",
                                   {1048576, 10},
                                   {"request 3 0 0 0 262144", "request 3 1 0 262144 262144",
                                    "request 3 2 0 524288 262144", "request 3 3 0 786432 262144"}},
                      SequenceCase{"empty_files_skipped",
                                   {0, 2, 0, 3},
                                   {"request 3 0 1 0 2", "request 3 1 3 0 3"}}),
    sim::testing::CaseName());

TEST_F(UploadSessionTest, ANewRequestFollowsTheOldestFullyAnswered) {
  // The big file takes requests 0 to 3, which is all that may be outstanding, so the small file is
  // not asked for until request 0 is answered in full.
  begin(1, {file("big", 1048576), file("small", 3)});
  take_log();
  std::string quarter(262144, 'q');
  ASSERT_TRUE(chunk(1, 0, 0, 0, quarter.substr(0, 100)));
  EXPECT_TRUE(take_log().empty()) << "a request half answered is still outstanding";
  ASSERT_TRUE(chunk(1, 0, 0, 100, quarter.substr(100)));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"request 1 4 1 0 3"}));
  // One request may be answered in several chunks, each starting where the last ended. After this
  // byte the place expected is 262145, so sending 262144 again is refused even though the request
  // is still open.
  auto again = chunk(1, 1, 0, 262144, "x");
  ASSERT_TRUE(again);
  auto same_offset = chunk(1, 1, 0, 262144, "y");
  ASSERT_FALSE(same_offset);
  EXPECT_EQ(same_offset.error().message, "data arrived for a different place than was asked for");
}

TEST_F(UploadSessionTest, CompletesWithTimesInOrderAndKeepsItsRecord) {
  // The empty file is finished without any data: it is opened and given its time before A/f is
  // opened, and the first request is already for index 3. Folder times come after those of the
  // files, the inner folder first.
  begin(5, {folder("A", 1000), folder("A/B", 2000), file("A/B/e", 0, 3000), file("A/f", 3, 4000)});
  EXPECT_EQ(take_log(), (std::vector<std::string>{"accepted 5", "request 5 0 3 0 3"}));
  ASSERT_TRUE(chunk(5, 0, 3, 0, "abc", "abc"));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"complete 5"}));
  EXPECT_EQ(script.files["A/f"], "abc");
  EXPECT_EQ(script.calls, (std::vector<std::string>{
                              "create A", "create A/B", "create A/B/e", "create A/f", "open A/B/e",
                              "time A/B/e 3", "open A/f", "time A/f 4", "time A/B 2", "time A 1"}));
  // A completed upload stays on record under its id, so that it can still be taken back. Until it
  // is kept or aborted, the id counts as busy.
  begin(5, {});
  EXPECT_EQ(take_log(),
            (std::vector<std::string>{"rejected 5 busy a transfer with this id is already in "
                                      "progress"}));
  // The record serves only for keeping or taking back: for data, a finished upload is gone, even
  // for an empty chunk.
  auto finished = chunk(5, 1, 3, 3, "");
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().message, "no such transfer");
  // Keeping drops the record without removing a thing, which frees the id. The empty group that
  // follows needs no data and completes in the same call that accepts it.
  sessions.keep(5);
  begin(5, {});
  EXPECT_EQ(take_log(), (std::vector<std::string>{"accepted 5", "complete 5"}));
  EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "remove A"), 0);
}

// Each row is one chunk sent to a fresh upload, together with the error it must bring. An empty
// arrange leaves the script without faults, and no digest text means that none is sent.
struct FaultCase {
  const char* name;
  std::function<void(Script&)> arrange;
  std::uint32_t request;
  std::uint32_t file;
  std::uint64_t offset;
  std::string data;
  std::optional<std::string> digest_of; ///< the digest sent: of this text
  Kind kind;
  std::string message;
};

class ChunkFaults : public UploadSessionTest, public ::testing::WithParamInterface<FaultCase> {};

// The group: folder D, file D/a of 4 bytes (index 1), file D/b of 2 bytes (index 2).
TEST_P(ChunkFaults, EndTheUploadAndRemoveWhatItMade) {
  const FaultCase& c = GetParam();
  // Calling an empty std::function would throw, so rows without a scripted fault must skip it.
  if (c.arrange)
    c.arrange(script);
  begin(9, {folder("D"), file("D/a", 4), file("D/b", 2)});
  take_log();
  // The creation calls are dropped so that what follows comes from the chunk alone.
  script.calls.clear();
  auto taken = chunk(9, c.request, c.file, c.offset, c.data, c.digest_of);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().kind, c.kind);
  EXPECT_EQ(taken.error().message, c.message);
  // Only the last three calls are compared, because a row that gets as far as the file has an
  // "open D/a" before the removals.
  std::vector<std::string> removed(script.calls.end() - 3, script.calls.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"remove D/b", "remove D/a", "remove D"}));
  // This would be a full and correct answer to request 0, so its refusal can only mean that the
  // upload has ended.
  auto after = chunk(9, 0, 1, 0, "abcd", "abcd");
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message, "no such transfer");
  EXPECT_TRUE(take_log().empty()) << "a failed chunk calls no callback";
}

// Request 0 asks for the 4 bytes of D/a and request 1 for the 2 bytes of D/b. Each row breaks one
// rule and keeps the rest: the first answers request 1 correctly but too soon, and
// "another_offset" sends 3 bytes from 1, which would fit the file. The last row shows that items
// left behind are added to the original error, whose kind stays.
INSTANTIATE_TEST_SUITE_P(
    Table, ChunkFaults,
    ::testing::Values(
        FaultCase{"not_the_oldest_request",
                  {},
                  1,
                  2,
                  0,
                  "ab",
                  "ab",
                  Kind::Protocol,
                  "data arrived for a request that is not the next to be answered"},
        FaultCase{"another_file",
                  {},
                  0,
                  2,
                  0,
                  "ab",
                  {},
                  Kind::Protocol,
                  "data arrived for a different place than was asked for"},
        FaultCase{"another_offset",
                  {},
                  0,
                  1,
                  1,
                  "abc",
                  {},
                  Kind::Protocol,
                  "data arrived for a different place than was asked for"},
        FaultCase{"too_many_bytes",
                  {},
                  0,
                  1,
                  0,
                  "abcde",
                  {},
                  Kind::Protocol,
                  "more data arrived than was asked for"},
        FaultCase{"digest_too_early",
                  {},
                  0,
                  1,
                  0,
                  "ab",
                  "ab",
                  Kind::Protocol,
                  "a digest arrived before its file was complete"},
        FaultCase{"no_digest_at_the_end",
                  {},
                  0,
                  1,
                  0,
                  "abcd",
                  {},
                  Kind::Protocol,
                  "the last of a file arrived without its digest"},
        FaultCase{"wrong_digest",
                  {},
                  0,
                  1,
                  0,
                  "abcd",
                  "abce",
                  Kind::SourceChanged,
                  "file 1 did not arrive as it was sent"},
        FaultCase{"file_replaced",
                  [](Script& s) {
                    s.open_failure = Failure(Kind::AccessDenied, "\"/dest/D/a\": replaced");
                  },
                  0, 1, 0, "abcd", "abcd", Kind::AccessDenied, "\"/dest/D/a\": replaced"},
        FaultCase{"no_space", [](Script& s) { s.write_failure = from_io(IoError::system(ENOSPC)); },
                  0, 1, 0, "abcd", "abcd", Kind::InsufficientSpace,
                  "No space left on device (os error 28)"},
        FaultCase{"too_large", [](Script& s) { s.write_failure = from_io(IoError::system(EFBIG)); },
                  0, 1, 0, "abcd", "abcd", Kind::Other,
                  "The file is too large for the destination's file system."},
        FaultCase{"left_behind",
                  [](Script& s) { s.left = {"\"/dest/D\": Directory not empty (os error 39)"}; },
                  0,
                  1,
                  0,
                  "abcd",
                  {},
                  Kind::Protocol,
                  "the last of a file arrived without its digest; 1 item(s) it created could not "
                  "be removed: \"/dest/D\": Directory not empty (os error 39)"}),
    sim::testing::CaseName());

TEST_F(UploadSessionTest, AnEmptyChunkOpensTheFileAndWritesNothing) {
  begin(2, {file("a", 2)});
  take_log();
  // An empty chunk at the expected place is accepted and leaves the request open, but it already
  // opens the file. The digest sent next is refused because 0 of the 2 bytes are there, though it
  // is the digest of a text of the right length.
  ASSERT_TRUE(chunk(2, 0, 0, 0, ""));
  EXPECT_EQ(script.calls.back(), "open a");
  auto with_digest = chunk(2, 0, 0, 0, "", "ab");
  ASSERT_FALSE(with_digest);
  EXPECT_EQ(with_digest.error().message, "a digest arrived before its file was complete");
}

TEST_F(UploadSessionTest, ASetUpThatFailsRemovesWhatItMadeAndSaysWhatStayed) {
  // The first two folders are made and the file fails, so exactly those two are removed, the inner
  // one first.
  script.fail_creation_after = 2;
  // Seven leftovers are more than the message spells out: it counts all 7, names the first five
  // and sums up the rest as "and 2 more".
  script.left = {"t1", "t2", "t3", "t4", "t5", "t6", "t7"};
  begin(4, {folder("a"), folder("a/b"), file("a/b/c", 1)});
  EXPECT_EQ(script.calls,
            (std::vector<std::string>{"create a", "create a/b", "remove a/b", "remove a"}));
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "rejected 4 destinationExists File exists; 7 item(s) it created could "
                            "not be removed: t1; t2; t3; t4; t5; and 2 more"}));
  script.left.clear();
  script.fail_creation_after = SIZE_MAX;
  // The same id is used again on purpose: a rejected start must not leave it busy.
  begin(4, {file("x", 1)});
  EXPECT_EQ(take_log().front(), "accepted 4") << "nothing stayed on record for the id";
}

TEST_F(UploadSessionTest, AbortEndsARunningUploadOrTakesBackAFinishedOne) {
  // At the abort, upload 1 is still waiting for its 5 bytes, while upload 2 has completed and is
  // only on record. Both lose what they made, since neither was kept.
  begin(1, {file("run", 5)});
  begin(2, {file("done", 1)});
  ASSERT_TRUE(chunk(2, 0, 0, 0, "x", "x"));
  script.calls.clear();
  sessions.abort(1);
  sessions.abort(2);
  // An id that was never started is ignored: no call and no error.
  sessions.abort(77);
  EXPECT_EQ(script.calls, (std::vector<std::string>{"remove run", "remove done"}));
  auto gone = chunk(1, 0, 0, 0, "abcde", "abcde");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "no such transfer");
}

TEST(UploadSessionsEnd, RemoveRunningUploadsAndKeepFinishedOnes) {
  Script script;
  // The script and the log stand outside the inner block because the sessions end with it, and
  // their end still writes calls into the script.
  std::vector<std::string> log;
  {
    UploadSessions sessions(std::make_unique<ScriptedBackend>(script));
    Handle destination = handle_from_path("/dest");
    sessions.start(1, destination, {file("running", 2)}, std::make_unique<RecordedEvents>(log));
    // An empty file needs no data, so this upload is complete when start returns and its file
    // stays, while the 2 bytes of the other never arrive.
    sessions.start(2, destination, {file("finished", 0)}, std::make_unique<RecordedEvents>(log));
    script.calls.clear();
  }
  EXPECT_EQ(script.calls, (std::vector<std::string>{"remove running"}));
}

// No time is expected for a value that is not a finite number.
struct TimeCase {
  const char* name;
  double ms;
  std::optional<FileTime> time;
};

class SystemTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(SystemTime, DropsFractionsTowardZero) {
  EXPECT_EQ(system_time(GetParam().ms), GetParam().time);
}

// The fraction of a millisecond goes first, toward zero, and then the rest is split so that the
// nanoseconds are never negative: -1500.5 becomes -1500 ms, which is -2 s plus 500000000 ns.
// Rounding down instead would give -1501 ms and 499000000 ns.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemTime,
    ::testing::Values(TimeCase{"zero", 0, FileTime{0, 0}},
                      TimeCase{"fraction_dropped", 1500.9, FileTime{1, 500000000}},
                      TimeCase{"whole_seconds_before", -2000, FileTime{-2, 0}},
                      TimeCase{"before_with_milliseconds", -1500.5, FileTime{-2, 500000000}},
                      TimeCase{"one_millisecond_before", -1, FileTime{-1, 999000000}},
                      TimeCase{"nan", std::nan(""), std::nullopt},
                      TimeCase{"infinity", INFINITY, std::nullopt}),
    sim::testing::CaseName());

} // namespace
} // namespace filecourier
