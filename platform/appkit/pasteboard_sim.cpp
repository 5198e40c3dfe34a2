// The simulated general pasteboard. In the simulated Mac it lives in three files under
// "$ZOL_SIM_ROOT/sim/pasteboard/": `changeCount` (the count in decimal), `items.json` (an array of
// one-key objects, type to value) and `lock`, which every change holds exclusively and every read
// of the items shares. Each file is replaced whole by a rename, the items before the count, so a
// reader of the count alone never sees a half-written number.
#include "platform/appkit/pasteboard.h"

#include "platform/foundation/text.h"
#include "platform/system/fd_io.h"
#include "platform/system/never_destroyed.h"
#include "platform/system/paths.h"
#include "platform/system/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::appkit {

namespace {

using Items = std::vector<PasteboardItem>;

PasteboardItem item_of(const PasteboardObject& object) {
  if (const auto* text = std::get_if<std::string>(&object))
    return {std::string(kPasteboardTypeString), foundation::lossy_utf8(*text)};
  return {std::string(kPasteboardTypeFileUrl), std::get<FileUrl>(object).absolute_string()};
}

// The count only grows; at the very top it stays there.
std::int64_t raised(std::int64_t count) {
  return count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
}

// The whole of a small file, or none when it cannot be read.
std::optional<std::string> read_whole(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd)
    return std::nullopt;
  std::string out;
  char chunk[4096];
  for (;;) {
    ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return std::nullopt;
    if (got == 0)
      return out;
    out.append(chunk, static_cast<std::size_t>(got));
  }
}

// Replaces `path` with `text` through a file beside it (the store's lock is held).
bool replace_whole(const std::string& path, std::string_view text) {
  std::string temporary = path + ".new";
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd || !write_all(fd.get(), text))
    return false;
  fd.reset();
  return ::rename(temporary.c_str(), path.c_str()) == 0;
}

std::int64_t parse_count(std::string_view text) {
  std::int64_t count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && count >= 0 ? count : 0;
}

Items parse_items(std::string_view text) {
  Items items;
  nlohmann::json array = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!array.is_array())
    return items;
  for (const auto& object : array) {
    if (!object.is_object() || object.size() != 1 || !object.begin()->is_string())
      continue;
    items.push_back({object.begin().key(), object.begin()->get<std::string>()});
  }
  return items;
}

std::string items_text(const Items& items) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& item : items)
    array.push_back({{item.type, item.value}});
  return array.dump();
}

// The pasteboard of the simulated Mac, in files under sim/pasteboard/ that every process shares.
class SharedPasteboard final : public Pasteboard {
public:
  std::int64_t change_count() const override {
    return parse_count(read_whole(file("changeCount")).value_or(""));
  }

  std::int64_t clear_contents() override {
    std::int64_t count = 0;
    change([&](std::int64_t& held, Items& items) {
      held = count = raised(held);
      items.clear();
    });
    return count;
  }

  bool write_objects(std::span<const PasteboardObject> objects) override {
    return change([&](std::int64_t&, Items& items) {
      for (const auto& object : objects)
        items.push_back(item_of(object));
    });
  }

  // A bare clearContents would let a poll come between, find the count raised and no items yet,
  // and never look at this change again.
  bool clear_and_write(std::span<const PasteboardObject> objects) override {
    return change([&](std::int64_t& held, Items& items) {
      held = raised(held);
      items.clear();
      for (const auto& object : objects)
        items.push_back(item_of(object));
    });
  }

  Items items() const override {
    UniqueFd lock = take_lock(LOCK_SH);
    return parse_items(read_whole(file("items.json")).value_or("[]"));
  }

private:
  static std::string file(std::string_view name) { return sim_path("pasteboard/").append(name); }

  // The store's lock, made with its folder when missing; empty when it cannot be had.
  static UniqueFd take_lock(int how) {
    for (const std::string& folder : {sim_root() + "/sim", sim_path("pasteboard")})
      if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return {};
    UniqueFd fd(::open(file("lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd)
      return {};
    while (::flock(fd.get(), how) != 0)
      if (errno != EINTR)
        return {};
    return fd;
  }

  // Runs `edit(count, items)` on the store under its lock and writes back what it changed.
  template <class Edit> bool change(Edit edit) {
    UniqueFd lock = take_lock(LOCK_EX);
    if (!lock)
      return false;
    std::int64_t count = change_count();
    Items items = parse_items(read_whole(file("items.json")).value_or("[]"));
    std::int64_t before = count;
    edit(count, items);
    if (!replace_whole(file("items.json"), items_text(items)))
      return false;
    return count == before || replace_whole(file("changeCount"), std::to_string(count));
  }
};

// Without a simulated Mac the pasteboard is this process's own.
class ProcessPasteboard final : public Pasteboard {
public:
  std::int64_t change_count() const override {
    std::lock_guard guard(lock_);
    return count_;
  }
  std::int64_t clear_contents() override {
    std::lock_guard guard(lock_);
    items_.clear();
    return count_ = raised(count_);
  }
  bool write_objects(std::span<const PasteboardObject> objects) override {
    std::lock_guard guard(lock_);
    for (const auto& object : objects)
      items_.push_back(item_of(object));
    return true;
  }
  bool clear_and_write(std::span<const PasteboardObject> objects) override {
    std::lock_guard guard(lock_);
    items_.clear();
    count_ = raised(count_);
    for (const auto& object : objects)
      items_.push_back(item_of(object));
    return true;
  }
  Items items() const override {
    std::lock_guard guard(lock_);
    return items_;
  }

private:
  mutable std::mutex lock_;
  std::int64_t count_ = 0;
  Items items_;
};

} // namespace

std::shared_ptr<Pasteboard> Pasteboard::general() {
  if (!sim_root().empty())
    return std::make_shared<SharedPasteboard>();
  static NeverDestroyed<std::shared_ptr<Pasteboard>> own;
  static std::once_flag made;
  std::call_once(made, [] { own.value = std::make_shared<ProcessPasteboard>(); });
  return own.value;
}

std::optional<std::vector<FileUrl>> Pasteboard::read_file_urls() const {
  std::vector<FileUrl> urls;
  for (const auto& item : items())
    if (item.type == kPasteboardTypeFileUrl)
      if (auto url = FileUrl::file_url_with_string(item.value))
        urls.push_back(std::move(*url));
  if (urls.empty())
    return std::nullopt;
  return urls;
}

std::optional<std::string> Pasteboard::string_for_type(std::string_view type) const {
  for (auto& item : items())
    if (item.type == type)
      return std::move(item.value);
  return std::nullopt;
}

std::vector<std::string> Pasteboard::types() const {
  std::vector<std::string> out;
  for (auto& item : items())
    if (std::find(out.begin(), out.end(), item.type) == out.end())
      out.push_back(std::move(item.type));
  return out;
}

} // namespace platform::appkit
