// The fixed text metrics: characters counted as Unicode scalar values, lines wrapped greedily.
#include "platform/appkit/text_metrics.h"

#include <algorithm>
#include <cmath>

namespace platform::appkit::metrics {
namespace {

/// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8)
    return 4;
  if (lead >= 0xE0)
    return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0)
    return 2;
  return 1;
}

/// Splits `text` into its characters (each a UTF-8 view).
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string joined(const std::vector<std::string_view>& chars, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to; ++i)
    s += chars[i];
  return s;
}

/// Greedy wrapping of one paragraph (no newline in it) at `per_line` characters a line.
void wrap_paragraph(std::string_view paragraph, std::size_t per_line,
                    std::vector<std::string>& lines) {
  auto chars = characters(paragraph);
  std::size_t start = 0;
  while (true) {
    if (chars.size() - start <= per_line) {
      lines.push_back(joined(chars, start, chars.size()));
      return;
    }
    // The last space within the line's room, the character just past it included: a line may
    // end right before a space.
    std::size_t limit = start + per_line;
    std::size_t space = limit;
    while (space > start && chars[space] != " ")
      --space;
    if (space > start) {
      std::size_t end = space;
      lines.push_back(joined(chars, start, end));
      start = end + 1; // the space that broke the line is not drawn
    } else {
      lines.push_back(joined(chars, start, limit)); // a word longer than a line
      start = limit;
    }
  }
}

} // namespace

std::size_t character_count(std::string_view text) { return characters(text).size(); }

CGFloat text_width(std::string_view text) {
  return kCharacterWidth * static_cast<CGFloat>(character_count(text));
}

std::vector<std::string> wrap_lines(std::string_view text, CGFloat width) {
  std::size_t per_line = 1;
  if (width >= kCharacterWidth && std::isfinite(width))
    per_line = static_cast<std::size_t>(width / kCharacterWidth);
  else if (width >= kCharacterWidth)
    per_line = static_cast<std::size_t>(-1) / 2;
  std::vector<std::string> lines;
  for (std::size_t from = 0;;) {
    std::size_t nl = text.find('\n', from);
    wrap_paragraph(text.substr(from, nl == std::string_view::npos ? nl : nl - from), per_line,
                   lines);
    if (nl == std::string_view::npos)
      return lines;
    from = nl + 1;
  }
}

CGFloat button_fitting_width(std::string_view title) { return text_width(title) + kButtonPadding; }

NSUInteger utf16_length(std::string_view text) {
  NSUInteger units = 0;
  for (auto c : characters(text))
    units += c.size() == 4 ? 2 : 1;
  return units;
}

std::size_t utf8_offset(std::string_view text, NSUInteger units) {
  std::size_t offset = 0;
  for (auto c : characters(text)) {
    NSUInteger n = c.size() == 4 ? 2 : 1;
    if (units < n)
      break;
    units -= n;
    offset += c.size();
  }
  return offset;
}

} // namespace platform::appkit::metrics
