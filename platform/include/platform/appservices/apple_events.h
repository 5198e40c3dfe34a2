// The Apple Event Manager: descriptors, Apple events and sending them. The simulated Mac delivers
// nothing: every call is logged, and the key `appleEvents` of sim/state.json
// ({"call":"AESend","status":-600}) makes one named call fail with that status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::appservices {

using OSErr = std::int16_t;
using DescType = std::uint32_t;
using AEEventClass = std::uint32_t;
using AEEventID = std::uint32_t;
using AEReturnID = std::int16_t;
using AETransactionID = std::int32_t;
using AESendMode = std::int32_t;
using AESendPriority = std::int16_t;

/// A four-character code as the system writes them ('aevt').
constexpr std::uint32_t four_char_code(const char (&code)[5]) {
  return (std::uint32_t(std::uint8_t(code[0])) << 24) |
         (std::uint32_t(std::uint8_t(code[1])) << 16) |
         (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

inline constexpr OSErr noErr = 0;
inline constexpr OSErr paramErr = -50;

inline constexpr DescType typeNull = four_char_code("null");
inline constexpr DescType typeProcessSerialNumber = four_char_code("psn ");
inline constexpr DescType typeAppleEvent = four_char_code("aevt");
inline constexpr AEEventClass kCoreEventClass = four_char_code("aevt");
inline constexpr AEEventID kAERestart = four_char_code("rest");
inline constexpr AEReturnID kAutoGenerateReturnID = -1;
inline constexpr AETransactionID kAnyTransactionID = 0;
inline constexpr AESendMode kAENoReply = 1;
inline constexpr AESendPriority kAENormalPriority = 0;
inline constexpr std::int32_t kAEDefaultTimeout = -1;

/// A descriptor: its type and its data. A new one is a null descriptor.
struct AEDesc {
  DescType descriptorType = typeNull;
  std::vector<std::uint8_t> data;
};
using AEAddressDesc = AEDesc;
using AppleEvent = AEDesc;

/// A descriptor of `type` holding a copy of `size` bytes at `data`.
OSErr AECreateDesc(DescType type, const void* data, std::size_t size, AEDesc* result);

/// An Apple event of `event_class` and `event_id` addressed to `target`.
OSErr AECreateAppleEvent(AEEventClass event_class, AEEventID event_id, const AEAddressDesc* target,
                         AEReturnID return_id, AETransactionID transaction_id, AppleEvent* result);

/// Sends `event`; with kAENoReply it returns once the event is handed over, `reply` untouched.
OSErr AESend(const AppleEvent* event, AppleEvent* reply, AESendMode send_mode,
             AESendPriority priority, std::int32_t timeout_ticks, void* idle_proc,
             void* filter_proc);

/// Releases the data of `desc`, which becomes a null descriptor.
OSErr AEDisposeDesc(AEDesc* desc);

} // namespace platform::appservices
