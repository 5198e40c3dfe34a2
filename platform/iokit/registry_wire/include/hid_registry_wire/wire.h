// The wire of the simulated IOKit HID registry, as the registry (`zolsim hidd`) and its clients
// (the IOKit stand-in and `zolsim hid`) speak it over `$ZOL_SIM_ROOT/sim/hid.sock`. Each line is
// one compact JSON object, except an input value pushed to a device object, which is the line
// "v PAGE USAGE INT" (the one frequent message, kept cheap to write and to read). A request names
// its kind in "op" and gets exactly one reply, with "ok" (a close excepted: it gets none); events
// (objects with "event", and values) are pushed at any time.
#pragma once

#include "platform/iokit/hid_device.h"
#include "platform/iokit/io_return.h"
#include "platform/iokit/service.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hid_registry_wire {

/// The registry's socket among the simulation's own files.
inline constexpr std::string_view kSocketName = "hid.sock";

/// The registry's socket, or an empty string outside the simulation.
std::string socket_path();

/// The end of every line, JSON or value.
inline constexpr char kLineEnd = '\n';

/// The kinds of request, as their "op" member names them. A plain connection may ask any of the
/// first four; `kWatch` makes it a matching notification and `kDevice` a device object, for good.
/// A device object asks `kOpen` and `kClose`.
namespace op {
inline constexpr std::string_view kAdd = "add";
inline constexpr std::string_view kRemove = "remove";
inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kList = "list";
inline constexpr std::string_view kWatch = "watch";
inline constexpr std::string_view kDevice = "device";
inline constexpr std::string_view kOpen = "open";
inline constexpr std::string_view kClose = "close";
} // namespace op

/// The members of requests, replies and events.
namespace key {
inline constexpr std::string_view kOp = "op";
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kPage = "page";
inline constexpr std::string_view kUsage = "usage";
/// Of an add request: whether opens with the seize option may succeed. Of an open request:
/// whether it seizes.
inline constexpr std::string_view kSeize = "seize";
/// Of an add request: whether opens may succeed at all.
inline constexpr std::string_view kOpen = "open";
inline constexpr std::string_view kValue = "value";
/// Of a value request: how many values to post in a row (1 when absent).
inline constexpr std::string_view kRepeat = "repeat";
/// Of a value request: whether the repeated values count the usage up by one each.
inline constexpr std::string_view kSequence = "sequence";
/// Of a watch request: the notification type (`kIOMatchedNotification`, ...).
inline constexpr std::string_view kType = "type";
/// Of a watch request: the matching dictionary, one member per entry.
inline constexpr std::string_view kMatching = "matching";
inline constexpr std::string_view kOk = "ok";
/// Of a refusal: why.
inline constexpr std::string_view kMessage = "message";
/// Of a refused open: the IOReturn that the open answers.
inline constexpr std::string_view kError = "error";
/// Of a value reply: who received the value ("seized PID", "opened PID[,PID...]" or "system").
inline constexpr std::string_view kTo = "to";
/// Of a list reply: one service per device, each with its `kState`.
inline constexpr std::string_view kDevices = "devices";
inline constexpr std::string_view kState = "state";
/// Of a watch reply and a services event: the services matching.
inline constexpr std::string_view kServices = "services";
/// What makes an object an event rather than a reply: the event's name.
inline constexpr std::string_view kEvent = "event";
} // namespace key

/// The one event a matching notification receives: services that came (or went).
inline constexpr std::string_view kServicesEvent = "services";

/// `message` as its line on the wire, the line end included.
std::string line_of(const nlohmann::json& message);
/// The message of one line (without its end); a discarded value when the line is not JSON.
nlohmann::json parse_line(std::string_view line);
/// Whether `message` is an event rather than the reply to a request.
bool is_event(const nlohmann::json& message);

/// The line of one input value pushed to a device object, the line end included.
std::string value_line(const platform::iokit::HidValue& value);
/// Whether `line` (without its end) is an input value.
bool is_value_line(std::string_view line);
/// The input value of `line` (without its end); none when it is not exactly "v PAGE USAGE INT"
/// with PAGE and USAGE from 0 to 2^32-1 and INT a 64-bit integer.
std::optional<platform::iokit::HidValue> parse_value_line(std::string_view line);

/// A service as the registry describes it: {"id":N,"page":P,"usage":U}.
nlohmann::json service_json(const platform::iokit::Service& service);
/// The service that `j` describes; none when it describes none.
std::optional<platform::iokit::Service> service_from_json(const nlohmann::json& j);
/// The services in the `key::kServices` member of a reply or an event, skipping entries that
/// describe none.
std::vector<platform::iokit::Service> services_in(const nlohmann::json& message);
/// The event that tells a matching notification that `service` came or went.
nlohmann::json services_event(const platform::iokit::Service& service);

/// The requests, as clients make them.
nlohmann::json add_request(std::uint32_t page, std::uint32_t usage, bool seizable, bool openable);
nlohmann::json remove_request(std::uint64_t id);
/// Posts one value; `key::kRepeat` and `key::kSequence` may be added.
nlohmann::json value_request(std::uint64_t id, const platform::iokit::HidValue& value);
nlohmann::json list_request();
nlohmann::json watch_request(std::string_view type,
                             const platform::iokit::MatchingDictionary& matching);
nlohmann::json device_request(std::uint64_t id);
nlohmann::json open_request(bool seize);
nlohmann::json close_request();

/// Whether `reply` grants its request.
bool succeeded(const nlohmann::json& reply);
/// A refusal with the reason `message`.
nlohmann::json failure(std::string_view message);
/// The refusal of an open, which the open answers with `error`.
nlohmann::json open_failure(platform::iokit::IOReturn error);

} // namespace hid_registry_wire
