#include "karabiner_virtual_hid_client/input_reports.h"

#include "fake_service.h"

#include <gtest/gtest.h>

namespace kvhc = karabiner_virtual_hid_client;
using kvhc_testing::hex;

namespace {

std::string zeros(size_t n) { return std::string(2 * n, '0'); }

TEST(InputReports, WithNothingHeldAreTheIdAndZeroBytes) {
  EXPECT_EQ(hex(kvhc::KeyboardInputReport().bytes()), "01" + zeros(66));
  EXPECT_EQ(hex(kvhc::ConsumerInputReport().bytes()), "02" + zeros(64));
  EXPECT_EQ(hex(kvhc::AppleVendorTopCaseInputReport().bytes()), "03" + zeros(64));
  EXPECT_EQ(hex(kvhc::AppleVendorKeyboardInputReport().bytes()), "04" + zeros(64));
}

TEST(InputReports, KeySlotsAreLittleEndianAfterTheirHeader) {
  kvhc::KeyboardInputReport keyboard;
  keyboard.set_modifiers(0x02);
  keyboard.set_key(0, 0x04);
  keyboard.set_key(31, 0x1234);
  EXPECT_EQ(hex(keyboard.bytes()), "010200"
                                   "0400" +
                                       zeros(60) + "3412");
  EXPECT_EQ(keyboard.modifiers(), 0x02);
  EXPECT_EQ(keyboard.key(31), 0x1234);
  EXPECT_EQ(keyboard.key(1), 0);

  kvhc::ConsumerInputReport consumer;
  consumer.set_key(0, 0xE9);
  consumer.set_key(1, 0x0223);
  EXPECT_EQ(hex(consumer.bytes()), "02"
                                   "e900"
                                   "2302" +
                                       zeros(60));
  EXPECT_EQ(consumer.key(1), 0x0223);
}

} // namespace
