// Reading the engine's arguments from JavaScript beyond the frame's own readers: whole numbers
// with their RangeError, handles (Buffers, copied at once since JavaScript may detach them),
// transfer entries and callbacks that several holders share.
#pragma once

#include "addon_frame/call_context.h"
#include "addon_frame/js_callback_ref.h"
#include "entry.h"
#include "macos/handle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace filecourier {

using SharedCallback = std::shared_ptr<addon_frame::JsCallbackRef>;

inline constexpr double kMaxId = 4294967295.0;
inline constexpr double kMaxOffset = 9007199254740991.0;

/// A whole number from 0 to `maximum`, else RangeError "{name} must be a whole number from 0 to
/// {maximum}, not {value}".
addon_frame::Js<std::uint64_t> number_arg(addon_frame::CallContext& cx, std::size_t position,
                                          std::string_view name, double maximum);

/// An id argument (at most 4294967295), as the 32-bit number it is used as.
addon_frame::Js<std::uint32_t> id_arg(addon_frame::CallContext& cx, std::size_t position,
                                      std::string_view name);

/// A copy of a Buffer argument's bytes.
addon_frame::Js<Handle> handle_arg(addon_frame::CallContext& cx, std::size_t position);

/// A copy of a Buffer argument's bytes, or none when the argument is null.
addon_frame::Js<std::optional<Handle>> handle_or_null_arg(addon_frame::CallContext& cx,
                                                          std::size_t position);

/// The transfer entries of an Array argument (`entries_from_js`).
addon_frame::Js<std::vector<TransferEntry>> entries_arg(addon_frame::CallContext& cx,
                                                        std::size_t position);

/// Copies of the Buffers of an Array argument, in order.
addon_frame::Js<std::vector<Handle>> handles_arg(addon_frame::CallContext& cx,
                                                 std::size_t position);

/// A reference to a function argument, to share among the holders of a request.
addon_frame::Js<SharedCallback> callback_arg(addon_frame::CallContext& cx, std::size_t position);

} // namespace filecourier
