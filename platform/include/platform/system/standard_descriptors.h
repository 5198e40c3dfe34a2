// The start of a program that runs on its own (the daemon, the update requester).
#pragma once

namespace platform {

/// Reopens a closed standard input, output or error on "/dev/null". A closed standard descriptor
/// would otherwise be taken by the next socket or file the program opens, and a stray write to
/// "standard output" would land there.
void reopen_closed_standard_descriptors();

} // namespace platform
