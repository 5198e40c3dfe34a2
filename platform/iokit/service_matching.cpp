#include "platform/iokit/service.h"

namespace platform::iokit {

MatchingDictionary service_matching(std::string_view class_name) {
  MatchingDictionary matching;
  matching.entries_[std::string(kIOProviderClassKey)] = std::string(class_name);
  return matching;
}

} // namespace platform::iokit
