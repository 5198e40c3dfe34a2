// zolsim's subcommands. Each lives in a file of its own and registers itself with a static
// `CommandRegistration`, so that adding a service touches no shared table.
#pragma once

#include <charconv>
#include <optional>
#include <span>
#include <string_view>

namespace zolsim {

struct Command {
  std::string_view name;
  /// One line for `zolsim help`.
  std::string_view summary;
  /// The full text of `zolsim help NAME`.
  std::string_view help;
  /// Runs with the arguments after the subcommand's name; returns the exit status.
  int (*run)(std::span<char* const> args);
};

struct CommandRegistration {
  explicit CommandRegistration(const Command& command);
};

/// Prints `message` and the usage line of `command` to standard error; returns 2.
int usage_error(std::string_view command, std::string_view message);

/// `text` as a number of type T when the whole of it is one (std::from_chars' notation), else none.
template <class T> std::optional<T> parse_number(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

} // namespace zolsim
