// IOKit HID devices (IOHIDDeviceRef): created from a registry service, opened with or without
// seizing, scheduled on a run loop, on which their input-value callback runs. While a device is
// seized, only the process that seized it receives its values.
#pragma once

#include "platform/corefoundation/run_loop.h"
#include "platform/iokit/io_return.h"
#include "platform/iokit/service.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::iokit {

inline constexpr IOOptionBits kIOHIDOptionsTypeNone = 0;
inline constexpr IOOptionBits kIOHIDOptionsTypeSeizeDevice = 1;

/// An element of a device (IOHIDElementRef).
class HidElement {
public:
  HidElement(std::uint32_t usage_page, std::uint32_t usage)
      : usage_page_(usage_page), usage_(usage) {}
  /// IOHIDElementGetUsagePage.
  std::uint32_t usage_page() const { return usage_page_; }
  /// IOHIDElementGetUsage.
  std::uint32_t usage() const { return usage_; }

private:
  std::uint32_t usage_page_;
  std::uint32_t usage_;
};

/// One input value (IOHIDValueRef).
class HidValue {
public:
  HidValue(HidElement element, std::int64_t integer_value)
      : element_(element), integer_value_(integer_value) {}
  /// IOHIDValueGetElement.
  const HidElement& element() const { return element_; }
  /// IOHIDValueGetIntegerValue.
  std::int64_t integer_value() const { return integer_value_; }

private:
  HidElement element_;
  std::int64_t integer_value_;
};

class HidDevice;

/// IOHIDValueCallback: the result, the device that sent the value, and the value.
using HidValueCallback =
    std::function<void(IOReturn result, HidDevice* sender, const HidValue& value)>;

class HidDevice {
  /// Made by `create` alone.
  struct Passkey {
    explicit Passkey() = default;
  };

public:
  struct State;

  /// IOHIDDeviceCreate: none when the service is gone or no device object can be made for it.
  static std::shared_ptr<HidDevice> create(const Service& service);
  HidDevice(Passkey, std::shared_ptr<State> state);
  ~HidDevice();
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  /// IOHIDDeviceSetInputValueMatching with no matching dictionary: every input value.
  void set_input_value_matching_all();
  /// IOHIDDeviceRegisterInputValueCallback.
  void register_input_value_callback(HidValueCallback callback);
  /// IOHIDDeviceScheduleWithRunLoop: values are delivered on `loop`'s thread from now on.
  void schedule_with_run_loop(const cf::RunLoopRef& loop, std::string_view mode);
  /// IOHIDDeviceUnscheduleFromRunLoop.
  void unschedule_from_run_loop(const cf::RunLoopRef& loop, std::string_view mode);
  /// IOHIDDeviceOpen. With `kIOHIDOptionsTypeSeizeDevice` it takes exclusive hold of the device.
  /// Opening a keyboard without seizing it needs the Input Monitoring permission.
  IOReturn open(IOOptionBits options);
  /// IOHIDDeviceClose.
  IOReturn close(IOOptionBits options);

private:
  std::shared_ptr<State> state_;
};

} // namespace platform::iokit
