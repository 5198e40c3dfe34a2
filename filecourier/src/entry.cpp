#include "entry.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utf8proc.h>

namespace filecourier {

namespace {

// Calls `visit(code point, its bytes)` for each character of a name. The names checked here
// come from JavaScript strings or were found valid before; a stray bad byte counts as U+FFFD,
// which no rule is about.
template <class Visit> void for_each_char(std::string_view text, Visit visit) {
  auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0)
      visit(U'\uFFFD', std::string_view("\xEF\xBF\xBD"));
    else
      visit(static_cast<char32_t>(cp),
            std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)));
    n = n <= 0 ? 1 : n;
    p += n;
    left -= n;
  }
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for_each_char(text, [&](char32_t c, std::string_view) { out.push_back(c); });
  return out;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

std::optional<std::string_view> NameRules::check(std::string_view name) const {
  if (name.empty() || name == "." || name == "..")
    return "has an empty, \".\" or \"..\" name";
  if (name.find_first_of(":\\") != std::string_view::npos)
    return "has \":\" or \"\\\" in its name, which the file browser does not allow";
  std::vector<char32_t> chars = code_points(name);
  for (char32_t c : chars)
    if (is_control(c))
      return "has a control character in its name";
  if (name.size() >= 256)
    return "has a name that is too long";
  if (!windows)
    return std::nullopt;
  if (name.find_first_of("<>\"|?*") != std::string_view::npos)
    return "has one of < > \" | ? * in its name, which Windows does not allow";
  if (name.back() == ' ' || name.back() == '.')
    return "has a name ending in a dot or space, which Windows would change";
  if (is_reserved_device_name(name))
    return "has a name Windows reserves for a device";
  if (std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    std::string_view extension = name.substr(dot + 1);
    if (code_points(extension).size() >= 2 && extension.front() == '{' && extension.back() == '}')
      return "has a name ending in .{\xE2\x80\xA6}, which Windows treats as a shell object";
  }
  return std::nullopt;
}

bool is_reserved_device_name(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ')
    stem.remove_suffix(1);
  if (stem.empty())
    return false;
  std::string upper(stem);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$")
    return true;
  if (!upper.starts_with("COM") && !upper.starts_with("LPT"))
    return false;
  std::string_view digit = std::string_view(upper).substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

std::string quoted(std::string_view name) {
  std::string out = "\"";
  for_each_char(name, [&](char32_t c, std::string_view bytes) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case 0:
      out += "\\0";
      break;
    default:
      if (is_control(c)) {
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
        out += escape;
      } else {
        out += bytes;
      }
    }
  });
  return out + "\"";
}

tl::expected<void, Failure> check_new_name(std::string_view name) {
  std::optional<std::string_view> phrase;
  if (name.find('/') != std::string_view::npos)
    phrase = "has a \"/\" in it, which a name cannot";
  else
    phrase = NameRules{.windows = false}.check(name);
  if (!phrase)
    return {};
  return tl::unexpected(Failure(Kind::InvalidPath, quoted(name) + " " + std::string(*phrase)));
}

namespace {

struct FreeDeleter {
  void operator()(utf8proc_uint8_t* p) const { std::free(p); }
};

std::optional<std::string> map_text(std::string_view text, int options) {
  utf8proc_uint8_t* raw = nullptr;
  utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                    static_cast<utf8proc_ssize_t>(text.size()), &raw,
                                    static_cast<utf8proc_option_t>(options));
  std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(raw);
  if (n < 0)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(n));
}

} // namespace

std::optional<std::string> place_key(std::string_view text) {
  // ASCII text is its own decomposition, and folds to lower case.
  bool ascii = true;
  for (char c : text)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string key(text);
    for (char& c : key)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    return key;
  }
  std::string dotted;
  dotted.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\xC4\xB1") == 0) { // U+0131, dotless i
      dotted.push_back('i');
      ++i;
    } else {
      dotted.push_back(text[i]);
    }
  }
  // Three separate passes: one combined pass orders U+0345 differently among other accents.
  constexpr int kNfd = UTF8PROC_STABLE | UTF8PROC_DECOMPOSE;
  std::optional<std::string> key = map_text(dotted, kNfd);
  if (key)
    key = map_text(*key, UTF8PROC_CASEFOLD);
  if (key)
    key = map_text(*key, kNfd);
  return key;
}

bool same_name_apart_from_case(std::string_view a, std::string_view b) {
  std::optional<std::string> ka = place_key(a);
  std::optional<std::string> kb = place_key(b);
  return ka && kb && *ka == *kb;
}

GroupBuilder::Added GroupBuilder::add_file_or_folder(std::string_view path, bool is_folder,
                                                     std::uint64_t size,
                                                     std::optional<double> modified,
                                                     bool executable, Handle handle) {
  if (entries.size() >= kMaxGroupEntries)
    return Added::EntryLimit;
  if (total_ + path.size() > kMaxGroupPathBytes)
    return Added::PathBytesLimit;
  if (!is_folder && size >= (std::uint64_t{1} << 53)) {
    skip(path, "is too big to copy");
    return Added::LeftOut;
  }
  std::optional<std::string> key = place_key(path);
  if (!key) {
    skip(path, "has a name that is not valid UTF-8, which a transfer cannot carry");
    return Added::LeftOut;
  }
  if (!keys_.insert(*key).second) {
    skip(path, "has the same name as another item in the copy apart from case or accents, which "
               "the other computer would take for the same item");
    return Added::LeftOut;
  }
  total_ += path.size();
  entries.push_back(TransferEntry{.modified = modified,
                                  .path = std::string(path),
                                  .size = is_folder ? 0 : size,
                                  .is_folder = is_folder,
                                  .executable = !is_folder && executable});
  handles.push_back(std::move(handle));
  return Added::Added;
}

void GroupBuilder::skip(std::string_view path, std::string_view reason) {
  if (skipped.size() < kMaxSkipped)
    skipped.push_back(Skipped{std::string(path), std::string(reason)});
}

void forget_cancel(CancelMap& map, CancelKey key, const SharedFlag& flag) {
  std::lock_guard guard(map.lock);
  auto it = map.flags.find(key);
  if (it != map.flags.end() && it->second == flag)
    map.flags.erase(it);
}

} // namespace filecourier
