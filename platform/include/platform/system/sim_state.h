// What the simulated system answers and what it was asked to do. `sim/state.json` is read afresh at
// every query, so a test can change an answer between two calls; a missing file or key means the
// documented default. `sim/log.jsonl` receives one compact JSON object a line, in order.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform::sim {

/// The whole of sim/state.json; an empty object when it is missing, unreadable or not an object.
nlohmann::json read_state();

/// One boolean key of the state, or `fallback` when it is missing or not a boolean.
bool state_bool(std::string_view key, bool fallback);

/// One string key of the state; none when it is missing or not a string.
std::optional<std::string> state_string(std::string_view key);

/// One member of an object-valued key of the state (`{"KEY":{"MEMBER":...}}`); null when the key
/// is missing or not an object, or the member is missing.
nlohmann::json state_member(std::string_view key, std::string_view member);

/// Appends `record` to sim/log.jsonl as one line, under a file lock so that processes interleave
/// whole lines, its members in the order given. Without a simulation root the record goes
/// nowhere.
void append_log(const nlohmann::ordered_json& record);

} // namespace platform::sim
