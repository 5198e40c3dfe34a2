#include "common/windows_defs.h"

#include "platform/foundation/text.h"

#include <algorithm>
#include <utf8proc.h>

namespace pastebridge::windows_defs {

namespace {

void put_u32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_u32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= std::uint32_t(at[i]) << (8 * i);
  return value;
}

void append_utf8(std::string& out, std::uint32_t code) {
  utf8proc_uint8_t bytes[4];
  utf8proc_ssize_t length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

} // namespace

Record make_record(bool folder, std::uint64_t size, std::span<const std::uint16_t> name) {
  Record record{};
  put_u32(&record[kLayout.flags], kWrittenFlags);
  put_u32(&record[kLayout.attributes], folder ? kAttributeDirectory : 0);
  put_u32(&record[kLayout.size_high], static_cast<std::uint32_t>(size >> 32));
  put_u32(&record[kLayout.size_low], static_cast<std::uint32_t>(size));
  std::size_t units = std::min(name.size(), kMaxNameUnits);
  for (std::size_t i = 0; i < units; ++i) {
    record[kLayout.name + 2 * i] = static_cast<std::uint8_t>(name[i]);
    record[kLayout.name + 2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
  }
  return record;
}

std::vector<std::uint8_t> make_blob(std::span<const Record> records) {
  std::vector<std::uint8_t> blob(kCountSize +
                                 kRecordSize * std::max<std::size_t>(records.size(), 1));
  put_u32(blob.data(), static_cast<std::uint32_t>(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i)
    std::copy(records[i].begin(), records[i].end(), blob.begin() + kCountSize + kRecordSize * i);
  return blob;
}

std::optional<std::vector<Record>> parse_blob(std::span<const std::uint8_t> blob) {
  if (blob.size() < kCountSize)
    return std::nullopt;
  std::uint64_t count = get_u32(blob.data());
  if ((blob.size() - kCountSize) / kRecordSize < count)
    return std::nullopt;
  std::vector<Record> records(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto from = blob.begin() + kCountSize + kRecordSize * i;
    std::copy(from, from + kRecordSize, records[i].begin());
  }
  return records;
}

bool is_folder(const Record& record) {
  return (record[kLayout.attributes] & kAttributeDirectory) != 0;
}

std::uint64_t declared_size(const Record& record) {
  return (std::uint64_t(get_u32(&record[kLayout.size_high])) << 32) |
         get_u32(&record[kLayout.size_low]);
}

std::vector<std::uint16_t> name_units(const Record& record) {
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < kNameUnits; ++i) {
    auto unit = static_cast<std::uint16_t>(record[kLayout.name + 2 * i] |
                                           (record[kLayout.name + 2 * i + 1] << 8));
    if (unit == 0)
      break;
    units.push_back(unit);
  }
  return units;
}

std::vector<std::uint16_t> utf16_of(std::string_view text) {
  std::string valid = platform::foundation::lossy_utf8(text);
  std::vector<std::uint16_t> units;
  units.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    auto b = static_cast<std::uint8_t>(valid[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    std::uint32_t code = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
      code = (code << 6) | (static_cast<std::uint8_t>(valid[i + k]) & 0x3F);
    i += 1 + extra;
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 | (code >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 | (code & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
  }
  return units;
}

std::string utf8_of(std::span<const std::uint16_t> units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

} // namespace pastebridge::windows_defs
