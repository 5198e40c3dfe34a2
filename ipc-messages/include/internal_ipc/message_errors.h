// Why a message could not be read or written.
#pragma once

namespace internal_ipc {

/// Why no message came out of a reader.
enum class DecodeError {
  EndOfInput, ///< nothing but whitespace was left before the end of the input
  Malformed,  ///< not JSON, not the message's form, a missing or repeated member, a value out of
              ///< range
  ReadFailed, ///< the descriptor under a stream reported an error
};

/// Why a message could not be written.
enum class EncodeError {
  InvalidUtf8, ///< a string member is not UTF-8, which JSON cannot carry
};

} // namespace internal_ipc
