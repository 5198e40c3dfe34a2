// The AppKit side of the window, as the JavaScript functions use it: building and showing it, the
// view updates behind each function, and taking it down. All of it runs on the main thread.
#pragma once

#include "event.h"
#include "window_options.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::cf {
class MainRunLoop;
}

namespace folderpane::macos {

/// The record of an open window: one strong reference to each of its objects. Destroying it is
/// the end of `close`: an attached sheet ended, the delegate, data sources and targets let go,
/// an open menu's tracking cancelled, the window closed.
class Window {
public:
  struct Views;
  explicit Window(std::unique_ptr<Views> views);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  Views& views() const { return *views_; }

private:
  std::unique_ptr<Views> views_;
};

/// Builds the window of `strings` and shows it: fails with "the file browser window has no
/// content view" when the new window has none, keeping nothing.
tl::expected<std::unique_ptr<Window>, std::string>
open_window(const Strings& strings, std::shared_ptr<platform::cf::MainRunLoop> loop);

void raise(Window& window);
void set_label(Window& window, std::uint32_t pane, const std::string& text);
void set_status(Window& window, const std::string& text);
void announce(Window& window, const std::string& text);
/// `name` is "cancelTransfer" or "cancelChange"; no label hides the button.
void set_button(Window& window, const std::string& name, const std::optional<std::string>& label);
/// No value hides the bar.
void set_progress(Window& window, std::optional<double> value);

void set_rows(Window& window, std::uint32_t pane, const std::vector<std::string>& rows,
              std::int32_t focused, const std::vector<std::int32_t>& selected,
              std::uint32_t generation);
std::int32_t focused_row(Window& window, std::uint32_t pane);
std::vector<std::int32_t> selected_rows(Window& window, std::uint32_t pane);
/// 0 or 1 while that list has keyboard focus, else -1.
std::int32_t focused_pane(Window& window);
void focus_list(Window& window, std::uint32_t pane);

void begin_rename(Window& window, const std::string& label, const std::string& name,
                  std::uint64_t stem_length);
void focus_rename(Window& window);
void end_rename(Window& window);

/// Shows `question` as a sheet; fails with "the file browser window is already asking a
/// question" while one is shown.
tl::expected<void, std::string> ask(Window& window, const Question& question);

} // namespace folderpane::macos
