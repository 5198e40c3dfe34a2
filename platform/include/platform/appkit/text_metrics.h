// The fixed text metrics of the headless window system, so that layouts come out exact: every
// character (Unicode scalar value) is 7 points wide and every line 20 points high.
#pragma once

#include "platform/appkit/geometry.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::appkit::metrics {

inline constexpr CGFloat kCharacterWidth = 7;
inline constexpr CGFloat kLineHeight = 20;
/// A push button: 7 points a character of its title plus 28, and 32 high.
inline constexpr CGFloat kButtonPadding = 28;
inline constexpr CGFloat kButtonHeight = 32;
/// A table row, its spacing included.
inline constexpr CGFloat kRowHeight = 20;

/// The number of Unicode scalar values in UTF-8 `text` (an ill-formed byte counts as one).
std::size_t character_count(std::string_view text);
/// 7 points a character.
CGFloat text_width(std::string_view text);
/// The lines of `text` wrapped greedily at spaces within `width`: a line takes every word that
/// still fits, a word longer than a line breaks at the width, a newline always breaks. At least
/// one line (an empty text is one empty line), at least one character a line.
std::vector<std::string> wrap_lines(std::string_view text, CGFloat width);
/// The fitting width of a push button titled `title`.
CGFloat button_fitting_width(std::string_view title);

/// UTF-16 length of UTF-8 `text`, as NSString length counts.
NSUInteger utf16_length(std::string_view text);
/// The byte offset in UTF-8 `text` of UTF-16 offset `units` (clamped to the end; an offset
/// inside a surrogate pair goes to the start of its character).
std::size_t utf8_offset(std::string_view text, NSUInteger units);

} // namespace platform::appkit::metrics
