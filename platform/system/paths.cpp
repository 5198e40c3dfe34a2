#include "platform/system/paths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string sim_root() {
  const char* root = std::getenv("ZOL_SIM_ROOT");
  if (root == nullptr || *root == '\0')
    return {};
  std::string out(root);
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

std::string system_path(std::string_view absolute) {
  std::string root = sim_root();
  if (root.empty())
    return std::string(absolute);
  if (!absolute.empty() && absolute.front() != '/')
    root.push_back('/');
  return root.append(absolute);
}

namespace {
std::string login_name() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr)
    return pw->pw_name;
  return "user";
}
} // namespace

std::string home_directory() {
  std::string root = sim_root();
  if (!root.empty())
    return root + "/Users/" + login_name();
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
    return pw->pw_dir;
  return "/";
}

std::string sim_path(std::string_view name) {
  std::string root = sim_root();
  if (root.empty())
    return {};
  return root.append("/sim/").append(name);
}

uid_t system_owner() {
  std::string root = sim_root();
  if (root.empty())
    return 0;
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0)
    return 0;
  return st.st_uid;
}

} // namespace platform
