// What the protocol modules' virtual keyboards share: each of the four posts is one request of
// the module's own code that carries the report unchanged.
#pragma once

#include "karabiner_virtual_hid_client/virtual_keyboard.h"

#include <cstdint>
#include <span>

namespace karabiner_virtual_hid_client::detail {

/// The request codes of the four posts of one module.
struct PostCodes {
  std::uint8_t keyboard;
  std::uint8_t consumer;
  std::uint8_t apple_vendor_keyboard;
  std::uint8_t apple_vendor_top_case;
};

class CodedVirtualKeyboard : public VirtualKeyboard {
public:
  tl::expected<void, Failure> post_keyboard_input_report(const KeyboardInputReport& r) final {
    return post(codes_.keyboard, r.bytes());
  }
  tl::expected<void, Failure> post_consumer_input_report(const ConsumerInputReport& r) final {
    return post(codes_.consumer, r.bytes());
  }
  tl::expected<void, Failure>
  post_apple_vendor_keyboard_input_report(const AppleVendorKeyboardInputReport& r) final {
    return post(codes_.apple_vendor_keyboard, r.bytes());
  }
  tl::expected<void, Failure>
  post_apple_vendor_top_case_input_report(const AppleVendorTopCaseInputReport& r) final {
    return post(codes_.apple_vendor_top_case, r.bytes());
  }

protected:
  explicit CodedVirtualKeyboard(const PostCodes& codes) : codes_(codes) {}
  /// Sends one request of `code` with `body` on the module's connection.
  virtual tl::expected<void, Failure> post(std::uint8_t code,
                                           std::span<const std::uint8_t> body) = 0;

private:
  PostCodes codes_;
};

} // namespace karabiner_virtual_hid_client::detail
