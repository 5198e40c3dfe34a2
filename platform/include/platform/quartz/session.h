// The window server's session dictionary (CGSessionCopyCurrentDictionary). The simulated Mac takes
// it from the key `session` of sim/state.json: null for a process outside any login session with
// a window server, else an object whose keys are the dictionary's keys (default {}).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace platform::quartz {

/// A copy of the session dictionary; only its keys are kept.
class CGSessionDictionary {
public:
  explicit CGSessionDictionary(std::set<std::string, std::less<>> keys) : keys_(std::move(keys)) {}
  /// `CFDictionaryContainsKey` with a string key.
  bool contains_key(std::string_view key) const { return keys_.contains(key); }

private:
  std::set<std::string, std::less<>> keys_;
};

/// The session dictionary's key whose presence says that the screen is locked.
inline constexpr std::string_view kCGSSessionScreenIsLocked = "CGSSessionScreenIsLocked";

/// The current session's dictionary; none when the process has no session.
std::optional<CGSessionDictionary> CGSessionCopyCurrentDictionary();

} // namespace platform::quartz
