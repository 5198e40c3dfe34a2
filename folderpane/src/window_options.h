// What the host hands the window: the parsed options of `open` and a question of `ask`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folderpane {

/// One context-menu entry; a separator has none.
struct MenuItem {
  std::string id, label, shortcut;
};

/// The options of `open`.
struct Strings {
  std::string title, instructions;
  std::string labels[2]; ///< pane 0, pane 1
  std::string close, rename, cancel, progress;
  std::vector<std::optional<MenuItem>> menu;
};

/// A question of `ask`: its buttons and which of them Return and Escape press.
struct Question {
  std::uint32_t id = 0;
  std::string message, detail;
  std::vector<std::string> buttons;                    ///< at least one
  std::uint64_t default_button = 0, cancel_button = 0; ///< each below the number of buttons
  bool warning = false;
};

} // namespace folderpane
