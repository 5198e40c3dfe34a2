// The simulated authorization dialog and privileged start. The dialog's answer comes from the key
// `authorization` ("allow", the default, or "deny"); the tool runs as the caller: nothing here
// ever gains a right the caller did not have.
#include "platform/security/authorization.h"

#include "platform/system/sim_state.h"
#include "platform/system/spawn.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace platform::security {

OSStatus AuthorizationCreate(std::span<const AuthorizationItem> rights, AuthorizationFlags flags,
                             AuthorizationRef* authorization) {
  nlohmann::json names = nlohmann::json::array();
  for (const AuthorizationItem& right : rights)
    names.push_back(right.name);
  sim::append_log({{"api", "AuthorizationCreate"}, {"rights", std::move(names)}, {"flags", flags}});
  if (authorization == nullptr)
    return errAuthorizationInvalidRef;
  if (sim::state_string("authorization").value_or("allow") != "allow")
    return errAuthorizationCanceled;
  authorization->state_ = std::make_unique<AuthorizationRef::State>();
  return errAuthorizationSuccess;
}

OSStatus AuthorizationExecuteWithPrivileges(const AuthorizationRef& authorization, const char* path,
                                            AuthorizationFlags /*options*/,
                                            const char* const* arguments,
                                            CommunicationsPipe* pipe) {
  std::vector<std::string> argv{path == nullptr ? "" : path};
  nlohmann::json logged = nlohmann::json::array();
  for (const char* const* a = arguments; a != nullptr && *a != nullptr; ++a) {
    argv.emplace_back(*a);
    logged.push_back(*a);
  }
  sim::append_log({{"api", "AuthorizationExecuteWithPrivileges"},
                   {"path", argv.front()},
                   {"arguments", std::move(logged)}});
  if (!authorization || path == nullptr || pipe == nullptr)
    return errAuthorizationInvalidRef;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return errAuthorizationToolExecuteFailure;
  UniqueFd ours(ends[0]);
  UniqueFd tools(ends[1]);
  // The tool reads nothing from its caller: with its input on /dev/null it can never wait for
  // input that will not come.
  UniqueFd nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!nothing)
    return errAuthorizationToolExecuteFailure;
  SpawnOptions options;
  options.standard_input = nothing.get();
  options.standard_output = tools.get();
  auto tool = spawn_program(argv.front(), argv, options);
  if (!tool)
    return errAuthorizationToolExecuteFailure;
  pipe->output = std::move(ours);
  pipe->tool = *tool;
  return errAuthorizationSuccess;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags /*flags*/) {
  sim::append_log({{"api", "AuthorizationFree"}});
  if (!authorization)
    return errAuthorizationInvalidRef;
  authorization.state_.reset();
  return errAuthorizationSuccess;
}

} // namespace platform::security
