// NSBundle on this machine: the bundle is a folder at the mapped path, its information
// dictionary the property list Contents/Info.plist, read afresh at every query (as a freshly made
// bundle object would) through libplist, which takes XML and binary lists alike.
#include "platform/foundation/bundle.h"

#include "platform/system/paths.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <plist/plist.h>
#include <sys/stat.h>

namespace platform::foundation {

InfoDictionaryValue InfoDictionaryValue::string(std::string utf8) {
  InfoDictionaryValue v;
  v.is_string_ = true;
  v.utf8_ = std::move(utf8);
  return v;
}

InfoDictionaryValue InfoDictionaryValue::other() { return InfoDictionaryValue{}; }

std::unique_ptr<NSBundle> NSBundle::bundleWithPath(std::string_view path) {
  struct stat st {};
  if (::stat(system_path(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return nullptr;
  return std::make_unique<NSBundle>(Passkey{}, std::string(path));
}

namespace {
struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using UniquePlist = std::unique_ptr<void, PlistFree>;

struct CharFree {
  void operator()(char* p) const { std::free(p); }
};

// An information dictionary is small; anything past this is not one.
constexpr std::streamsize kMaxInfoPlist = 16 * 1024 * 1024;
} // namespace

std::optional<InfoDictionaryValue>
NSBundle::objectForInfoDictionaryKey(std::string_view key) const {
  std::ifstream in(system_path(path_) + "/Contents/Info.plist", std::ios::binary);
  if (!in)
    return std::nullopt;
  std::string data;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    data.append(chunk, static_cast<size_t>(in.gcount()));
    if (static_cast<std::streamsize>(data.size()) > kMaxInfoPlist)
      return std::nullopt;
  }
  if (data.empty())
    return std::nullopt;
  plist_t raw = nullptr;
  plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &raw);
  UniquePlist root(raw);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
    return std::nullopt;
  plist_t item = plist_dict_get_item(root.get(), std::string(key).c_str());
  if (item == nullptr)
    return std::nullopt;
  if (plist_get_node_type(item) != PLIST_STRING)
    return InfoDictionaryValue::other();
  char* text = nullptr;
  plist_get_string_val(item, &text);
  std::unique_ptr<char, CharFree> owned(text);
  return InfoDictionaryValue::string(text != nullptr ? text : "");
}

} // namespace platform::foundation
