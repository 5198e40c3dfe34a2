#include "hid_definitions/lib.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct SetCase {
  const char* name;
  std::function<bool(unsigned)> contains;
  unsigned domain; // every usage below this is tried
  unsigned size;
  std::vector<unsigned> members;
  std::vector<unsigned> outsiders;
};

std::vector<SetCase> set_cases() {
  return {
      {"KeyCode",
       [](unsigned u) { return hid_definitions::is_key_code(static_cast<uint8_t>(u)); },
       0x100,
       173,
       {0x00, 0x04, 0xA4, 0xE0, 0xE7},
       {0xA5, 0xDF, 0xE8, 0xFF}},
      {"ConsumerCode",
       [](unsigned u) { return hid_definitions::is_consumer_code(static_cast<uint16_t>(u)); },
       0x10000,
       115,
       {0x01, 0x30, 0x40,  0x48,  0x60,  0x70,  0xB3,  0xB6,  0xB8,  0xCD,  0xCF, 0xE2,
        0xE9, 0xEA, 0x184, 0x1BA, 0x1BC, 0x1CB, 0x223, 0x225, 0x227, 0x22A, 0x238},
       {0x00, 0x02, 0x3F, 0x49, 0x71, 0xB7, 0xE8, 0x1BB, 0x226, 0x228, 0x239, 0xFFFF}},
      {"AppleVendorKeyboardCode",
       [](unsigned u) {
         return hid_definitions::is_apple_vendor_keyboard_code(static_cast<uint16_t>(u));
       },
       0x10000,
       12,
       {0x01, 0x04, 0x0A, 0x0C, 0x10, 0x11, 0x20, 0x21, 0x30},
       {0x00, 0x05, 0x09, 0x0D, 0x12, 0x22, 0x31, 0x101}},
      {"AppleVendorTopCaseCode",
       [](unsigned u) {
         return hid_definitions::is_apple_vendor_top_case_code(static_cast<uint16_t>(u));
       },
       0x10000,
       7,
       {0x03, 0x09},
       {0x00, 0x02, 0x0A, 0x103}},
  };
}

TEST(ValueSets, HoldExactlyTheirUsages) {
  for (const SetCase& c : set_cases()) {
    SCOPED_TRACE(c.name);
    unsigned count = 0;
    for (unsigned u = 0; u < c.domain; ++u)
      count += c.contains(u) ? 1 : 0;
    EXPECT_EQ(count, c.size);
    for (unsigned u : c.members)
      EXPECT_TRUE(c.contains(u)) << std::hex << u;
    for (unsigned u : c.outsiders)
      EXPECT_FALSE(c.contains(u)) << std::hex << u;
  }
}

TEST(ValueSets, ModifiersAreTheEightLastKeyCodes) {
  for (unsigned u = 0; u < 0x100; ++u)
    EXPECT_EQ(hid_definitions::is_modifier(static_cast<uint8_t>(u)), u >= 0xE0 && u <= 0xE7) << u;
}

} // namespace
