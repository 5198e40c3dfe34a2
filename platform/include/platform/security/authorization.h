// Authorization Services: the administrator authorization dialog and running a tool with the
// rights it grants. In the simulated Mac the key `authorization` of sim/state.json answers the
// dialog ("allow" or "deny"), every call is logged, and the tool runs as the caller, never
// elevated, with its standard input on /dev/null and its standard output on the communications
// pipe.
#pragma once

#include "platform/system/unique_fd.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>

namespace platform::security {

using OSStatus = std::int32_t;
using AuthorizationFlags = std::uint32_t;

inline constexpr OSStatus errAuthorizationSuccess = 0;
inline constexpr OSStatus errAuthorizationInvalidRef = -60002;
inline constexpr OSStatus errAuthorizationCanceled = -60006;
inline constexpr OSStatus errAuthorizationToolExecuteFailure = -60031;

inline constexpr AuthorizationFlags kAuthorizationFlagDefaults = 0;
inline constexpr AuthorizationFlags kAuthorizationFlagInteractionAllowed = 1U << 0;
inline constexpr AuthorizationFlags kAuthorizationFlagExtendRights = 1U << 1;
inline constexpr AuthorizationFlags kAuthorizationFlagPreAuthorize = 1U << 4;

/// The right to run a tool as administrator.
inline constexpr const char* kAuthorizationRightExecute = "system.privilege.admin";

/// One right asked for: its name, no value, its flags.
struct AuthorizationItem {
  const char* name;
  AuthorizationFlags flags = 0;
};

/// An authorization that AuthorizationCreate made; AuthorizationFree ends it.
class AuthorizationRef {
public:
  AuthorizationRef() = default;
  explicit operator bool() const { return state_ != nullptr; }

private:
  friend OSStatus AuthorizationCreate(std::span<const AuthorizationItem>, AuthorizationFlags,
                                      AuthorizationRef*);
  friend OSStatus AuthorizationFree(AuthorizationRef, AuthorizationFlags);
  struct State {};
  std::unique_ptr<State> state_;
};

/// The communications pipe of a tool that was started: its standard output, and the tool's process,
/// a child of the caller that the caller collects.
struct CommunicationsPipe {
  UniqueFd output;
  pid_t tool = -1;
};

/// Asks for `rights` with `flags` and no environment; with interaction allowed the system shows its
/// administrator dialog and waits for the answer. A refused or cancelled dialog gives
/// errAuthorizationCanceled and no authorization.
OSStatus AuthorizationCreate(std::span<const AuthorizationItem> rights, AuthorizationFlags flags,
                             AuthorizationRef* authorization);

/// Starts the tool at `path` with the NULL-terminated `arguments` under `authorization`. A tool
/// that cannot be started gives errAuthorizationToolExecuteFailure and no pipe.
OSStatus AuthorizationExecuteWithPrivileges(const AuthorizationRef& authorization, const char* path,
                                            AuthorizationFlags options,
                                            const char* const* arguments, CommunicationsPipe* pipe);

/// Ends `authorization`.
OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);

} // namespace platform::security
