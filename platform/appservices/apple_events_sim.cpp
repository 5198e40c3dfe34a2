// The simulated Apple Event Manager. An Apple event carries its class, its id and its target's
// descriptor in its data, so that AESend can log what was sent; nothing is delivered, and the
// restart event restarts nothing.
#include "platform/appservices/apple_events.h"

#include "platform/system/sim_state.h"

#include <nlohmann/json.hpp>
#include <string>

namespace platform::appservices {

namespace {

std::string code_text(std::uint32_t code) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i)
    text[i] = char((code >> (24 - 8 * i)) & 0xff);
  return text;
}

void put_code(std::vector<std::uint8_t>& out, std::uint32_t code) {
  for (int i = 0; i < 4; ++i)
    out.push_back(std::uint8_t(code >> (24 - 8 * i)));
}

std::uint32_t code_at(const std::vector<std::uint8_t>& data, std::size_t at) {
  return (std::uint32_t(data[at]) << 24) | (std::uint32_t(data[at + 1]) << 16) |
         (std::uint32_t(data[at + 2]) << 8) | std::uint32_t(data[at + 3]);
}

// Logs the call and gives the status that `appleEvents` fixes for it (noErr for the others).
OSErr logged_call(nlohmann::ordered_json record) {
  std::string api = record["api"].get<std::string>();
  sim::append_log(record);
  nlohmann::json state = sim::read_state();
  auto failing = state.find("appleEvents");
  if (failing == state.end() || !failing->is_object())
    return noErr;
  auto call = failing->find("call");
  auto status = failing->find("status");
  if (call == failing->end() || *call != api || status == failing->end() ||
      !status->is_number_integer())
    return noErr;
  return OSErr(status->get<int>());
}

} // namespace

OSErr AECreateDesc(DescType type, const void* data, std::size_t size, AEDesc* result) {
  if (OSErr status = logged_call({{"api", "AECreateDesc"}}); status != noErr)
    return status;
  if (result == nullptr || (data == nullptr && size != 0))
    return paramErr;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  *result = AEDesc{type, std::vector<std::uint8_t>(bytes, bytes + size)};
  return noErr;
}

OSErr AECreateAppleEvent(AEEventClass event_class, AEEventID event_id, const AEAddressDesc* target,
                         AEReturnID /*return_id*/, AETransactionID /*transaction_id*/,
                         AppleEvent* result) {
  if (OSErr status = logged_call({{"api", "AECreateAppleEvent"}}); status != noErr)
    return status;
  if (target == nullptr || result == nullptr)
    return paramErr;
  AppleEvent event{typeAppleEvent, {}};
  put_code(event.data, event_class);
  put_code(event.data, event_id);
  put_code(event.data, target->descriptorType);
  event.data.insert(event.data.end(), target->data.begin(), target->data.end());
  *result = std::move(event);
  return noErr;
}

OSErr AESend(const AppleEvent* event, AppleEvent* /*reply*/, AESendMode send_mode,
             AESendPriority priority, std::int32_t timeout_ticks, void* /*idle_proc*/,
             void* /*filter_proc*/) {
  if (event == nullptr || event->descriptorType != typeAppleEvent || event->data.size() < 12)
    return paramErr;
  return logged_call({{"api", "AESend"},
                      {"class", code_text(code_at(event->data, 0))},
                      {"id", code_text(code_at(event->data, 4))},
                      {"mode", send_mode},
                      {"priority", priority},
                      {"timeout", timeout_ticks}});
}

OSErr AEDisposeDesc(AEDesc* desc) {
  OSErr status = logged_call({{"api", "AEDisposeDesc"}});
  if (desc != nullptr)
    *desc = AEDesc{};
  return status;
}

} // namespace platform::appservices
