// User defaults as real property-list files. A write takes an exclusive lock on the suite's
// folder (the file itself is replaced, so a lock on it would guard an inode that goes), reads the
// current list, changes its one key and renames a fresh binary list over the file, as the
// preferences daemon writes them. Reads take no lock: a rename is seen whole or not at all.
#include "platform/foundation/user_defaults.h"

#include "platform/system/paths.h"
#include "platform/system/replace_file.h"
#include "platform/system/unique_fd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::foundation {

namespace {

// A preferences file is small; anything larger is read as an empty domain.
constexpr off_t kMaxPreferencesFile = 64 * 1024 * 1024;

bool valid_suite(std::string_view suite) {
  if (suite.empty() || suite.front() == '/' || suite.find('\0') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = suite.find('/', start);
    std::string_view part = suite.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..")
      return false;
    if (slash == std::string_view::npos)
      return true;
    start = slash + 1;
  }
}

// Makes every missing folder of `path`'s parent; false when one cannot be made.
bool make_parent_folders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
  }
  return true;
}

std::string parent_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The list in the file as a dictionary node, an empty one when the file is missing or holds
// anything else.
PropertyList read_domain(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
      st.st_size > kMaxPreferencesFile)
    return PropertyList::dictionary();
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root)
    return PropertyList::dictionary();
  PropertyList domain = PropertyList::adopt(root);
  if (plist_get_node_type(domain.node()) != PLIST_DICT)
    return PropertyList::dictionary();
  return domain;
}

// Writes `domain` as a binary list in place of the file at `path`.
bool replace_domain(const std::string& path, const PropertyList& domain) {
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(domain.node(), &bytes, &length);
  std::unique_ptr<char, decltype(&std::free)> owned(bytes, &std::free);
  return bytes && replace_file(path, std::string_view(bytes, length));
}

} // namespace

std::unique_ptr<NSUserDefaults> NSUserDefaults::initWithSuiteName(std::string_view suite) {
  if (!valid_suite(suite))
    return nullptr;
  std::string path = home_directory();
  path.append("/Library/Preferences/").append(suite).append(".plist");
  return std::make_unique<NSUserDefaults>(Passkey{}, std::move(path));
}

std::optional<PropertyList> NSUserDefaults::objectForKey(std::string_view key) const {
  PropertyList domain = read_domain(path_);
  plist_t value = plist_dict_get_item(domain.node(), std::string(key).c_str());
  if (!value)
    return std::nullopt;
  return PropertyList::adopt(plist_copy(value));
}

PropertyList NSUserDefaults::dictionaryRepresentation() const { return read_domain(path_); }

bool NSUserDefaults::setObject(const std::optional<PropertyList>& value, std::string_view key) {
  if (!make_parent_folders(path_))
    return false;
  UniqueFd folder(::open(parent_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder)
    return false;
  while (::flock(folder.get(), LOCK_EX) != 0)
    if (errno != EINTR)
      return false;
  PropertyList domain = read_domain(path_);
  std::string name(key);
  if (value) {
    domain.setObject(*value, name);
  } else {
    if (!plist_dict_get_item(domain.node(), name.c_str()))
      return true; // nothing to remove, and no file to make
    plist_dict_remove_item(domain.node(), name.c_str());
  }
  return replace_domain(path_, domain);
  // The lock goes with `folder`.
}

} // namespace platform::foundation
