#include "platform/system/thread_name.h"

#include <pthread.h>
#include <string>

namespace platform {

std::string_view thread_name_that_fits(std::string_view name) {
  constexpr std::size_t kLinuxLimit = 15;
  if (name.size() <= kLinuxLimit)
    return name;
  std::size_t end = kLinuxLimit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
    --end; // name[end] continues a sequence: cut before the sequence's first byte
  return name.substr(0, end);
}

void set_thread_name(std::string_view name) {
  std::string fitting(thread_name_that_fits(name));
  ::pthread_setname_np(::pthread_self(), fitting.c_str());
}

} // namespace platform
