#include "platform/foundation/error.h"

namespace platform::foundation {

std::shared_ptr<const NSError>
NSError::errorWithDomain(std::string_view domain, std::int64_t code,
                         std::map<std::string, std::string> user_info) {
  return std::make_shared<const NSError>(Passkey{}, std::string(domain), code,
                                         std::move(user_info));
}

} // namespace platform::foundation
