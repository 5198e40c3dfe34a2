// A virtual keyboard that keeps every report it is given, as bytes, and fails on demand.
#pragma once

#include "karabiner_virtual_hid_client/virtual_keyboard.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace inputcaster::testing {

struct Posted {
  std::vector<std::vector<std::uint8_t>> reports;
  bool fail = false;
};

class FakeVirtualKeyboard : public karabiner_virtual_hid_client::VirtualKeyboard {
public:
  explicit FakeVirtualKeyboard(std::shared_ptr<Posted> posted) : posted_(std::move(posted)) {}

  tl::expected<void, karabiner_virtual_hid_client::Failure>
  post_keyboard_input_report(const karabiner_virtual_hid_client::KeyboardInputReport& r) override {
    return keep(r.bytes());
  }
  tl::expected<void, karabiner_virtual_hid_client::Failure>
  post_consumer_input_report(const karabiner_virtual_hid_client::ConsumerInputReport& r) override {
    return keep(r.bytes());
  }
  tl::expected<void, karabiner_virtual_hid_client::Failure> post_apple_vendor_keyboard_input_report(
      const karabiner_virtual_hid_client::AppleVendorKeyboardInputReport& r) override {
    return keep(r.bytes());
  }
  tl::expected<void, karabiner_virtual_hid_client::Failure> post_apple_vendor_top_case_input_report(
      const karabiner_virtual_hid_client::AppleVendorTopCaseInputReport& r) override {
    return keep(r.bytes());
  }

private:
  tl::expected<void, karabiner_virtual_hid_client::Failure>
  keep(std::span<const std::uint8_t> bytes) {
    if (posted_->fail)
      return tl::unexpected(karabiner_virtual_hid_client::Failure{"send: Broken pipe", 32});
    posted_->reports.emplace_back(bytes.begin(), bytes.end());
    return {};
  }

  std::shared_ptr<Posted> posted_;
};

} // namespace inputcaster::testing
