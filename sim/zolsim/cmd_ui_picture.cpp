// The SVG picture of a window, drawn from its accessibility tree with the window system's own
// metrics (7 points a character, 20 a line), so that what a test reads as frames a person sees.
#include "cmd_ui_picture.h"

#include "platform/appkit/text_metrics.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zolsim {
namespace {

using json = nlohmann::ordered_json;
namespace metrics = platform::appkit::metrics;

constexpr double kTitleBar = 28;
constexpr const char* kFocus = "#2f7ff0";
constexpr const char* kFont = "font-family=\"DejaVu Sans Mono, monospace\" font-size=\"11.5\"";

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
        out += c;
    }
  }
  return out;
}

struct Box {
  double x, y, w, h; // SVG coordinates: y downward from the picture's top
};

double number_at(const json& a, std::size_t i) {
  return a.is_array() && a.size() > i && a[i].is_number() ? a[i].get<double>() : 0;
}

std::string text_of(const json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

class Painter {
public:
  explicit Painter(double content_height) : height_(content_height) {}

  /// The box of a frame given in a parent whose bottom-left corner is (ox, oy) in the content.
  Box box(const json& frame, double ox, double oy) const {
    double x = ox + number_at(frame, 0), y = oy + number_at(frame, 1);
    double w = number_at(frame, 2), h = number_at(frame, 3);
    return {x, kTitleBar + height_ - y - h, w, h};
  }

  void rect(const Box& b, const char* fill, const char* stroke, double radius = 0,
            double stroke_width = 1) {
    out_ << "<rect x=\"" << b.x << "\" y=\"" << b.y << "\" width=\"" << std::max(b.w, 0.0)
         << "\" height=\"" << std::max(b.h, 0.0) << "\" rx=\"" << radius << "\" fill=\"" << fill
         << "\" stroke=\"" << stroke << "\" stroke-width=\"" << stroke_width << "\"/>\n";
  }

  void text(double x, double baseline, std::string_view s, const char* fill = "#1d1d1f",
            const char* anchor = "start", bool bold = false) {
    out_ << "<text x=\"" << x << "\" y=\"" << baseline << "\" " << kFont << " fill=\"" << fill
         << "\" text-anchor=\"" << anchor << "\"" << (bold ? " font-weight=\"bold\"" : "") << ">"
         << escaped(s) << "</text>\n";
  }

  /// Lines of text in a box, wrapped as the window system wraps them when the box is taller
  /// than one line.
  void lines(const Box& b, std::string_view s, const char* fill = "#1d1d1f", bool bold = false) {
    auto wrapped = b.h > metrics::kLineHeight ? metrics::wrap_lines(s, b.w)
                                              : std::vector<std::string>{std::string(s)};
    for (std::size_t i = 0; i < wrapped.size(); ++i)
      text(b.x, b.y + 14 + metrics::kLineHeight * static_cast<double>(i), wrapped[i], fill, "start",
           bold);
  }

  void focus_ring(const Box& b) {
    Box ring{b.x - 2, b.y - 2, b.w + 4, b.h + 4};
    rect(ring, "none", kFocus, 4, 3);
  }

  void raw(std::string_view s) { out_ << s; }
  std::string str() const { return out_.str(); }
  std::ostringstream& stream() { return out_; }

  /// One view and its children, the view's parent having its bottom-left corner at (ox, oy).
  void view(const json& node, double ox, double oy) {
    if (node.value("hidden", false))
      return;
    std::string role = text_of(node, "role");
    const json& frame = node.contains("frame") ? node["frame"] : json::array();
    Box b = box(frame, ox, oy);
    bool focused = node.value("focused", false);
    if (role == "AXStaticText") {
      lines(b, text_of(node, "value"));
    } else if (role == "AXTextField") {
      rect(b, "#ffffff", "#b0b0b0", 2);
      std::string value = text_of(node, "value");
      const json& sel = node.contains("selection") ? node["selection"] : json();
      if (sel.is_array() && sel.size() == 2 && focused) {
        double start = number_at(sel, 0), length = number_at(sel, 1);
        Box s{b.x + 4 + metrics::kCharacterWidth * start, b.y + 3,
              std::max(metrics::kCharacterWidth * length, 1.5), b.h - 6};
        rect(s, length > 0 ? "#b3d7ff" : kFocus, "none");
      }
      text(b.x + 4, b.y + b.h / 2 + 4, value);
    } else if (role == "AXButton") {
      bool is_default = text_of(node, "keyEquivalent") == "Return";
      rect(b, is_default ? "#2f7ff0" : "#f4f4f4", "#a8a8a8", 6);
      text(b.x + b.w / 2, b.y + b.h / 2 + 4, text_of(node, "title"),
           is_default ? "#ffffff" : "#1d1d1f", "middle");
    } else if (role == "AXProgressIndicator") {
      rect(b, "#e4e4e4", "#c0c0c0", b.h / 2);
      double max = node.value("maxValue", 100.0), min = node.value("minValue", 0.0);
      const json& v = node["value"];
      if (v.is_number() && max > min) {
        double f = std::clamp((v.get<double>() - min) / (max - min), 0.0, 1.0);
        rect({b.x, b.y, b.w * f, b.h}, "#2f7ff0", "none", b.h / 2);
      }
    } else if (role == "AXScrollArea") {
      rect(b, "#ffffff", "#9a9a9a");
      scroll_area(node, b);
      if (focused)
        focus_ring(b);
      return;
    } else if (role != "AXGroup") {
      rect(b, "none", "#cccccc");
    }
    if (focused)
      focus_ring(b);
    if (node.contains("children"))
      for (const auto& child : node["children"])
        view(child, ox + number_at(frame, 0), oy + number_at(frame, 1));
  }

  /// A scroll view shows its table's rows from the visible part down, clipped to its box.
  void scroll_area(const json& node, const Box& b) {
    double top = number_at(node["visible"], 1);
    int clip = clip_id_++;
    out_ << "<clipPath id=\"c" << clip << "\"><rect x=\"" << b.x << "\" y=\"" << b.y
         << "\" width=\"" << std::max(b.w, 0.0) << "\" height=\"" << std::max(b.h, 0.0)
         << "\"/></clipPath>\n<g clip-path=\"url(#c" << clip << ")\">\n";
    bool any_focus = false;
    for (const auto& table : node.value("children", json::array())) {
      if (table.value("hidden", false) || !table.contains("rows"))
        continue;
      bool focused = table.value("focused", false);
      any_focus = any_focus || focused;
      const json& rows = table["rows"];
      std::vector<bool> selected(rows.size(), false);
      for (const auto& i : table.value("selected", json::array()))
        if (i.is_number_unsigned() && i.get<std::size_t>() < rows.size())
          selected[i.get<std::size_t>()] = true;
      auto first = static_cast<std::size_t>(std::max(0.0, std::floor(top / metrics::kRowHeight)));
      std::size_t shown = static_cast<std::size_t>(b.h / metrics::kRowHeight) + 2;
      for (std::size_t r = first; r < rows.size() && r < first + shown; ++r) {
        double y = b.y + metrics::kRowHeight * static_cast<double>(r) - top;
        if (selected[r])
          rect({b.x, y, b.w, metrics::kRowHeight}, focused ? "#2f7ff0" : "#dcdcdc", "none");
        std::string row = rows[r].is_string() ? rows[r].get<std::string>() : std::string();
        text(b.x + 6, y + 14, row, selected[r] && focused ? "#ffffff" : "#1d1d1f");
      }
    }
    out_ << "</g>\n";
    if (any_focus)
      focus_ring(b);
  }

private:
  double height_;
  std::ostringstream out_;
  int clip_id_ = 0;
};

} // namespace

std::string svg_of_window(const json& tree) {
  const json& frame = tree.contains("frame") ? tree["frame"] : json::array();
  double width = number_at(frame, 2), height = number_at(frame, 3);
  Painter p(height);
  auto& out = p.stream();
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
      << height + kTitleBar << "\" viewBox=\"0 0 " << width << " " << height + kTitleBar << "\">\n";
  p.rect({0, 0, width, height + kTitleBar}, "#ececec", "#8a8a8a", 0);
  p.rect({0, 0, width, kTitleBar}, tree.value("key", false) ? "#dedede" : "#f2f2f2", "#b5b5b5");
  const char* lights[] = {"#ff5f57", "#febc2e", "#28c840"};
  for (int i = 0; i < 3; ++i)
    out << "<circle cx=\"" << 14 + 20 * i << "\" cy=\"14\" r=\"6\" fill=\"" << lights[i]
        << "\"/>\n";
  std::string title = text_of(tree, "title");
  if (tree.value("miniaturized", false))
    title += " (minimized)";
  p.text(width / 2, 18, title, "#1d1d1f", "middle", true);
  for (const auto& child : tree.value("children", json::array()))
    p.view(child, 0, 0);

  const json& menu = tree.contains("menu") ? tree["menu"] : json();
  if (menu.is_object()) {
    const json& items = menu["items"];
    double w = 160, y = kTitleBar + 40;
    for (const auto& item : items)
      w = std::max(w, metrics::text_width(text_of(item, "title")) + 40);
    double h = 8 + 22 * static_cast<double>(items.size());
    p.rect({width / 2 - w / 2, y, w, h}, "#fbfbfb", "#9a9a9a", 6);
    double row = y + 4;
    for (const auto& item : items) {
      if (item.value("separator", false))
        p.rect({width / 2 - w / 2 + 8, row + 11, w - 16, 0.5}, "#c0c0c0", "none");
      else
        p.text(width / 2 - w / 2 + 14, row + 15, text_of(item, "title"),
               item.value("enabled", true) ? "#1d1d1f" : "#9a9a9a");
      row += 22;
    }
  }

  const json& sheet = tree.contains("sheet") ? tree["sheet"] : json();
  if (sheet.is_object()) {
    p.rect({0, kTitleBar, width, height}, "rgba(0,0,0,0.18)", "none");
    const json& sf = sheet["frame"];
    // The sheet's frame is on the screen: place it relative to the window's content.
    double sx = number_at(sf, 0) - number_at(frame, 0);
    double sy = number_at(sf, 1) - number_at(frame, 1);
    Box b = p.box(json::array({sx, sy, number_at(sf, 2), number_at(sf, 3)}), 0, 0);
    p.rect(b, "#f7f7f7", "#8a8a8a", 8);
    for (const auto& child : sheet.value("children", json::array()))
      p.view(child, sx, sy);
  }
  out << "</svg>\n";
  return p.str();
}

} // namespace zolsim
