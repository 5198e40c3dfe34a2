// Running a tool as administrator after the system's authorization dialog, on the JavaScript
// thread: the dialog's answer, then the tool's output to its end.
#include "macos/mod.h"

#include "addon_frame/js_array.h"
#include "platform/security/authorization.h"
#include "platform/system/spawn.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace hostkit {

namespace {

namespace security = platform::security;

constexpr security::AuthorizationFlags kAuthorizationFlags =
    security::kAuthorizationFlagInteractionAllowed | security::kAuthorizationFlagExtendRights |
    security::kAuthorizationFlagPreAuthorize;

// An authorization that is freed on every road out, once it was created.
class HeldAuthorization {
public:
  explicit HeldAuthorization(security::AuthorizationRef ref) : ref_(std::move(ref)) {}
  HeldAuthorization(const HeldAuthorization&) = delete;
  HeldAuthorization& operator=(const HeldAuthorization&) = delete;
  ~HeldAuthorization() {
    security::AuthorizationFree(std::move(ref_), security::kAuthorizationFlagDefaults);
  }
  const security::AuthorizationRef& ref() const { return ref_; }

private:
  security::AuthorizationRef ref_;
};

bool contains_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Reads the tool's output to its end and throws it away, so that a tool with much to say is never
// blocked on a full pipe. A read error other than an interruption ends the reading like the end.
void discard_output(int output) {
  std::array<char, 65536> buffer;
  for (;;) {
    ssize_t n = ::read(output, buffer.data(), buffer.size());
    if (n > 0)
      continue;
    if (n < 0 && errno == EINTR)
      continue;
    return;
  }
}

// The tool is our child: collect it, so that no zombie stays behind. One that closed its output
// before it ended is collected by a thread of its own, rather than holding the JavaScript thread.
void collect_tool(pid_t tool) {
  if (tool <= 0)
    return;
  int status = 0;
  pid_t collected = 0;
  do
    collected = ::waitpid(tool, &status, WNOHANG);
  while (collected < 0 && errno == EINTR);
  if (collected == 0)
    std::thread([tool] { (void)platform::wait_exited_successfully(tool); }).detach();
}

bool run_with_privileges(const std::string& path, const std::vector<std::string>& arguments) {
  const security::AuthorizationItem admin_right{.name = security::kAuthorizationRightExecute,
                                                .flags = 0};
  security::AuthorizationRef ref;
  if (security::AuthorizationCreate({&admin_right, 1}, kAuthorizationFlags, &ref) !=
      security::errAuthorizationSuccess)
    return false;
  HeldAuthorization authorization(std::move(ref));
  std::vector<const char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  security::CommunicationsPipe pipe;
  if (security::AuthorizationExecuteWithPrivileges(
          authorization.ref(), path.c_str(), security::kAuthorizationFlagDefaults, argv.data(),
          &pipe) != security::errAuthorizationSuccess ||
      !pipe.output)
    return false;
  discard_output(pipe.output.get());
  pipe.output.reset();
  collect_tool(pipe.tool);
  return true;
}

} // namespace

Js<napi_value> execute_with_privileges_js(CallContext& cx) {
  ZOL_JS_TRY(path, cx.arg_string(0));
  ZOL_JS_TRY(list, cx.arg_array(1));
  ZOL_JS_TRY(arguments,
             addon_frame::elements_of<std::string>(
                 cx, *list, [](addon_frame::Env env, napi_value e) { return env.to_string(e); }));
  // A C string ends at its first NUL: such a path or argument would run another command as
  // administrator than the one asked for. It is refused before anything is shown to the user.
  if (contains_nul(*path) || std::any_of(arguments->begin(), arguments->end(), contains_nul))
    return cx.boolean(false);
  return cx.boolean(run_with_privileges(*path, *arguments));
}

} // namespace hostkit
