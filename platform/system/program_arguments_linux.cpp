// glibc keeps the zeroth argument as `program_invocation_name`, set before main runs.
#include "platform/system/program_arguments.h"

#include <cerrno>

namespace platform {

std::string zeroth_argument() {
  return program_invocation_name != nullptr ? program_invocation_name : "";
}

} // namespace platform
