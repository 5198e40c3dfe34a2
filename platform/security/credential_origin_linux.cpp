#include "platform/security/credential_origin.h"

#include <string>
#include <sys/stat.h>

namespace platform::security {

bool credentials_name_their_sender(pid_t pid) {
  if (pid <= 0)
    return false;
  struct stat own {};
  struct stat theirs {};
  std::string path = "/proc/" + std::to_string(pid) + "/ns/pid";
  return ::stat("/proc/self/ns/pid", &own) == 0 && ::stat(path.c_str(), &theirs) == 0 &&
         own.st_dev == theirs.st_dev && own.st_ino == theirs.st_ino;
}

} // namespace platform::security
