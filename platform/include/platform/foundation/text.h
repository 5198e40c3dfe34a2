// Text as NSString holds it: always valid UTF-8. Bytes from the file system need not be; these
// helpers tell them apart and make text of them with U+FFFD in place of each bad sequence.
#pragma once

#include <string>
#include <string_view>

namespace platform::foundation {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// `bytes` with every ill-formed sequence (its longest valid-looking prefix, at least one byte)
/// replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

} // namespace platform::foundation
