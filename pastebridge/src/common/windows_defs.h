// The Windows shell's file group descriptor (FILEGROUPDESCRIPTORW), the form in which copied files
// travel to and from the peer: a little-endian 32-bit count, then that many 592-byte
// FILEDESCRIPTORW records, each naming one entry by its UTF-16 path relative to the copy, with
// "\" between the names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pastebridge::windows_defs {

/// The size of one FILEDESCRIPTORW record.
inline constexpr std::size_t kRecordSize = 592;
/// Where the count ends and record 0 begins.
inline constexpr std::size_t kCountSize = 4;
/// The name field's code units; a written name keeps at least one zero unit after it.
inline constexpr std::size_t kNameUnits = 260;
inline constexpr std::size_t kMaxNameUnits = kNameUnits - 1;

/// FD_UNICODE | FD_FILESIZE | FD_ATTRIBUTES.
inline constexpr std::uint32_t kWrittenFlags = 0x80000044;
/// FILE_ATTRIBUTE_DIRECTORY.
inline constexpr std::uint32_t kAttributeDirectory = 0x10;

/// The fields of a record at their offsets.
struct RecordLayout {
  std::size_t flags, attributes, size_high, size_low, name;
};
inline constexpr RecordLayout kLayout{
    .flags = 0, .attributes = 36, .size_high = 64, .size_low = 68, .name = 72};

using Record = std::array<std::uint8_t, kRecordSize>;

/// A record as this Mac writes it: the flags, the folder attribute, the size in its two halves
/// and the name's code units (at most kMaxNameUnits), every other field zero.
Record make_record(bool folder, std::uint64_t size, std::span<const std::uint16_t> name);

/// The blob of `records`: their count, then the records; with none, the count 0 and one zero
/// record (596 bytes).
std::vector<std::uint8_t> make_blob(std::span<const Record> records);

/// The records of a peer's blob, or none when the blob is shorter than its count says (or than
/// the count itself). Bytes after the last record are ignored.
std::optional<std::vector<Record>> parse_blob(std::span<const std::uint8_t> blob);

/// Whether the record says folder (bit 0x10 of the attributes' low byte).
bool is_folder(const Record& record);
/// The record's size: high × 2^32 + low.
std::uint64_t declared_size(const Record& record);
/// The name's code units up to the first zero unit, or all 260.
std::vector<std::uint16_t> name_units(const Record& record);

/// `text` (UTF-8; ill-formed bytes become U+FFFD) as UTF-16 code units.
std::vector<std::uint16_t> utf16_of(std::string_view text);
/// UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_of(std::span<const std::uint16_t> units);

} // namespace pastebridge::windows_defs
