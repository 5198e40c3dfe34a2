// Registry services and the matching dictionaries that select them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace platform::iokit {

/// A matching dictionary (IOServiceMatching, then CFDictionarySetValue on a mutable copy): the
/// provider class and number properties that a service must have.
class MatchingDictionary {
public:
  using Value = std::variant<std::int32_t, std::string>;
  /// Sets `key` to a signed 32-bit CFNumber.
  void set_number(std::string_view key, std::int32_t value) { entries_[std::string(key)] = value; }
  const std::map<std::string, Value, std::less<>>& entries() const { return entries_; }

private:
  friend MatchingDictionary service_matching(std::string_view class_name);
  std::map<std::string, Value, std::less<>> entries_;
};

/// IOServiceMatching: the services of class `class_name`.
MatchingDictionary service_matching(std::string_view class_name);

/// The class of HID devices, as `service_matching` takes it.
inline constexpr std::string_view kIOHIDDeviceKey = "IOHIDDevice";
/// The matching dictionary's key for the provider class.
inline constexpr std::string_view kIOProviderClassKey = "IOProviderClass";
/// The HID device properties that matching dictionaries of keyboards name.
inline constexpr std::string_view kIOHIDDeviceUsagePageKey = "DeviceUsagePage";
inline constexpr std::string_view kIOHIDDeviceUsageKey = "DeviceUsage";

/// One registry service (io_service_t); dropping it releases it.
class Service {
public:
  Service(std::uint64_t registry_entry_id, std::uint32_t usage_page, std::uint32_t usage)
      : id_(registry_entry_id), usage_page_(usage_page), usage_(usage) {}
  /// IORegistryEntryGetRegistryEntryID.
  std::uint64_t registry_entry_id() const { return id_; }
  std::uint32_t device_usage_page() const { return usage_page_; }
  std::uint32_t device_usage() const { return usage_; }

private:
  std::uint64_t id_;
  std::uint32_t usage_page_;
  std::uint32_t usage_;
};

} // namespace platform::iokit
