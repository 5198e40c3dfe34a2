// The one line that an utterance sends to the host: {"ssml":<the SSML as a JSON string>} and a
// line feed, with no white space, escaped exactly as the host's reader expects.
#pragma once

#include <string>
#include <string_view>

namespace virtual_synth {

/// `ssml` (UTF-8, NUL bytes and all) as the protocol's line: a quotation mark and a backslash
/// escaped by a backslash, U+0008, U+000C, U+000A, U+000D and U+0009 as \b, \f, \n, \r and \t,
/// every other byte below 0x20 as \u00 and two lower-case hexadecimal digits, every other byte
/// ("/" and all of non-ASCII text included) unchanged.
std::string ssml_line(std::string_view ssml);

} // namespace virtual_synth
