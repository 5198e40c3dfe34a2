// The virtual keyboard of the Karabiner VirtualHIDDevice driver service, as the library's users
// see it: one interface whatever protocol the installed driver speaks, and the one entry point
// that reads the driver's version, picks the protocol, connects and creates the keyboard.
#pragma once

#include "karabiner_virtual_hid_client/failure.h"
#include "karabiner_virtual_hid_client/input_reports.h"

#include <memory>
#include <tl/expected.hpp>

namespace karabiner_virtual_hid_client {

/// A virtual keyboard on the service, owned by one holder and used by one thread at a time (it
/// may move between threads). Destroying it sends the protocol's terminate request, closes the
/// connection and ends its background threads.
class VirtualKeyboard {
public:
  virtual ~VirtualKeyboard() = default;

  virtual tl::expected<void, Failure>
  post_keyboard_input_report(const KeyboardInputReport& report) = 0;
  virtual tl::expected<void, Failure>
  post_consumer_input_report(const ConsumerInputReport& report) = 0;
  virtual tl::expected<void, Failure>
  post_apple_vendor_keyboard_input_report(const AppleVendorKeyboardInputReport& report) = 0;
  virtual tl::expected<void, Failure>
  post_apple_vendor_top_case_input_report(const AppleVendorTopCaseInputReport& report) = 0;
};

/// Reads "CFBundleVersion" of the driver's manager application, connects with the protocol that
/// version selects and asks the service for a virtual keyboard. Synchronous; no fallback to
/// another protocol and no retry.
tl::expected<std::unique_ptr<VirtualKeyboard>, Failure> new_virtual_keyboard();

} // namespace karabiner_virtual_hid_client
