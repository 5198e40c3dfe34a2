// What an inject step reports instead of succeeding: the message that the add-on throws.
#pragma once

#include <string>

namespace inputcaster {

struct Failure {
  std::string message;
};

} // namespace inputcaster
