// Property-list objects, as NSUserDefaults stores and returns them: NSNumber (a boolean, a signed
// or unsigned integer, a double), NSString, NSData, NSDate, NSArray and NSDictionary. A value is
// immutable once made, except that a dictionary takes keys as NSMutableDictionary's
// setObject:forKey: adds them, in order; copies are deep.
//
// In a property-list file a signed and an unsigned integer are both `integer`, as on a Mac: read
// back, every integer is a signed 64-bit one.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <tl/expected.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::foundation {

class PropertyList {
public:
  /// NSNumber numberWithBool:
  static PropertyList boolean(bool value);
  /// NSNumber numberWithInteger: (NSInteger)
  static PropertyList integer(std::int64_t value);
  /// NSNumber numberWithUnsignedInteger: (NSUInteger)
  static PropertyList unsigned_integer(std::uint64_t value);
  /// NSNumber numberWithDouble:
  static PropertyList real(double value);
  /// An NSString of UTF-8 text.
  static PropertyList string(std::string_view utf8);
  static PropertyList data(std::span<const std::uint8_t> bytes);
  /// An NSDate, `seconds` after the reference date (2001-01-01 00:00:00 UTC), to the microsecond.
  static PropertyList date(double seconds);
  /// NSArray arrayWithObjects:, in order.
  static PropertyList array(std::span<const PropertyList> elements);
  /// NSMutableDictionary new: empty, filled with `setObject`.
  static PropertyList dictionary();

  PropertyList(const PropertyList& other);
  PropertyList& operator=(const PropertyList& other);
  PropertyList(PropertyList&&) noexcept = default;
  PropertyList& operator=(PropertyList&&) noexcept = default;
  ~PropertyList();

  /// NSMutableDictionary setObject:forKey: on a dictionary (a fatal fault on any other value):
  /// sets or replaces `key`.
  void setObject(const PropertyList& value, std::string_view key);

  /// isEqual: same type and value throughout (a signed and an unsigned integer of one value are
  /// equal, as NSNumbers are).
  bool operator==(const PropertyList& other) const;

  /// The value in the tagged form the control tool reads and writes: {"bool":true},
  /// {"integer":-5} (unsigned integers too), {"real":0.5}, {"string":"..."}, {"data":"<hex>"},
  /// {"date":<seconds after 2001-01-01>}, {"array":[...]}, {"dict":{...}} (keys in order).
  nlohmann::ordered_json to_tagged_json() const;
  /// The value a tagged form describes, or a description of what is wrong with it.
  static tl::expected<PropertyList, std::string> from_tagged_json(const nlohmann::ordered_json& j);

  /// The libplist node (libplist's `plist_t`), still owned by this value.
  void* node() const { return node_.get(); }
  /// Takes ownership of a libplist node.
  static PropertyList adopt(void* node);

private:
  struct Free {
    void operator()(void* node) const;
  };
  explicit PropertyList(void* node) : node_(node) {}
  std::unique_ptr<void, Free> node_;
};

} // namespace platform::foundation
