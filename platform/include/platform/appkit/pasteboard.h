// The general pasteboard (NSPasteboard `generalPasteboard`), shared by every process of the
// simulated Mac as the window server's is by every application.
//
// What the system relies on is kept: the change count, a signed 64-bit number that only grows
// and goes up by one at every `clearContents`, and the items, each of one type, in the order they
// were written. Writing objects after `clearContents` adds items without moving the count, as on a
// Mac. The simulated Mac keeps the pasteboard under "$ZOL_SIM_ROOT/sim/pasteboard/": the count in
// a file of its own, so that it is read without reading the items, and the items beside it, both
// changed under one file lock. Without a simulation root the pasteboard is the process's own.
#pragma once

#include "platform/appkit/pasteboard_url.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::appkit {

/// NSPasteboardTypeString.
inline constexpr std::string_view kPasteboardTypeString = "public.utf8-plain-text";
/// NSPasteboardTypeFileURL.
inline constexpr std::string_view kPasteboardTypeFileUrl = "public.file-url";

/// One pasteboard item (NSPasteboardItem): its one type and its value, text or a URL's string.
struct PasteboardItem {
  std::string type;
  std::string value;
  bool operator==(const PasteboardItem&) const = default;
};

/// An object that `writeObjects:` takes: an NSString (valid UTF-8) or an NSURL.
using PasteboardObject = std::variant<std::string, FileUrl>;

class Pasteboard {
public:
  /// `generalPasteboard`.
  static std::shared_ptr<Pasteboard> general();

  Pasteboard(const Pasteboard&) = delete;
  Pasteboard& operator=(const Pasteboard&) = delete;
  virtual ~Pasteboard() = default;

  /// `changeCount`: reads the count alone, never the items.
  virtual std::int64_t change_count() const = 0;
  /// `clearContents`: removes every item and raises the count by one; the new count.
  virtual std::int64_t clear_contents() = 0;
  /// `writeObjects:`: appends one item per object, in order (an NSString as
  /// kPasteboardTypeString, an NSURL as kPasteboardTypeFileUrl); false when the store refused.
  virtual bool write_objects(std::span<const PasteboardObject> objects) = 0;
  /// `clearContents`, then `writeObjects:`, as one change of the store, as another application's
  /// copy reaches this one whole: no reader finds the count raised and the items not there yet.
  /// False when the store refused.
  virtual bool clear_and_write(std::span<const PasteboardObject> objects) = 0;
  /// `pasteboardItems`, in order.
  virtual std::vector<PasteboardItem> items() const = 0;

  /// `readObjectsForClasses:@[NSURL] options:@{NSPasteboardURLReadingFileURLsOnlyKey: @YES}`:
  /// the file URLs of the items, in order; none (nil) when there is none.
  std::optional<std::vector<FileUrl>> read_file_urls() const;
  /// `stringForType:`: the value of the first item of `type`; none (nil) when no item has it.
  std::optional<std::string> string_for_type(std::string_view type) const;
  /// `types`: the items' types in order of first appearance.
  std::vector<std::string> types() const;

protected:
  Pasteboard() = default;
};

} // namespace platform::appkit
