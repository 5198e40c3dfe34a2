// The picture of a window that `zolsim ui picture` writes, drawn from its accessibility tree.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace zolsim {

/// An SVG document of the window `tree` (the control surface's tree): the title bar, every shown
/// view at its frame with its label or text, table rows with the selection, the focus ring, the
/// open context menu and an attached sheet.
std::string svg_of_window(const nlohmann::ordered_json& tree);

} // namespace zolsim
