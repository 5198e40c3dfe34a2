#include "reboot.h"

#include <cstdint>

namespace hostkit {

namespace {

namespace ae = platform::appservices;

/// The process serial number of the system process (kSystemProcess).
struct ProcessSerialNumber {
  std::uint32_t highLongOfPSN;
  std::uint32_t lowLongOfPSN;
};
constexpr ProcessSerialNumber kPSNOfSystemProcess = {.highLongOfPSN = 0, .lowLongOfPSN = 1};

ae::OSErr SendAppleEventToSystemProcess(ae::AEEventID event_to_send) {
  ae::AppleEvent event;
  ae::AppleEvent reply;
  ae::AEAddressDesc target;
  if (ae::OSErr status = ae::AECreateDesc(ae::typeProcessSerialNumber, &kPSNOfSystemProcess,
                                          sizeof kPSNOfSystemProcess, &target);
      status != ae::noErr)
    return status;
  ae::OSErr created =
      ae::AECreateAppleEvent(ae::kCoreEventClass, event_to_send, &target, ae::kAutoGenerateReturnID,
                             ae::kAnyTransactionID, &event);
  ae::AEDisposeDesc(&target);
  if (created != ae::noErr)
    return created;
  ae::OSErr sent = ae::AESend(&event, &reply, ae::kAENoReply, ae::kAENormalPriority,
                              ae::kAEDefaultTimeout, nullptr, nullptr);
  ae::AEDisposeDesc(&event);
  if (sent != ae::noErr)
    return sent;
  ae::AEDisposeDesc(&reply);
  return ae::noErr;
}

} // namespace

ae::OSErr macos_reboot() { return SendAppleEventToSystemProcess(ae::kAERestart); }

} // namespace hostkit
