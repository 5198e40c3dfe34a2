// Who asked for an installation: the user and group the kernel reported with the request. The
// update installer hands them to install mode in its environment (its command line is fixed), and
// install mode answers with those rights alone.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <tl/expected.hpp>

namespace rootwarden {

struct Requester {
  uid_t uid;
  gid_t gid;
};

/// The environment entry that names `requester` to install mode ("NAME=UID:GID").
std::string requester_environment_entry(const Requester& requester);

/// The requester that the environment names; none when it names none. An entry that does not
/// read as "UID:GID" fails with a description.
tl::expected<std::optional<Requester>, std::string> requester_from_environment();

} // namespace rootwarden
