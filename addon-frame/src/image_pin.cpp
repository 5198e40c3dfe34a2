#include "image_pin.h"

#include "addon_frame/node_api_table.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace addon_frame {

void keep_image_loaded() {
  static std::once_flag pinned;
  std::call_once(pinned, [] {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&keep_image_loaded), &info) == 0 ||
        info.dli_fname == nullptr)
      fault("cannot find the add-on's own image");
    // The image is loaded already: RTLD_NOLOAD finds it by the name it was loaded under and
    // RTLD_NODELETE marks it to stay. The handle is never closed.
    if (::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr)
      fault(std::string("cannot keep the add-on's image loaded: ") + ::dlerror());
  });
}

} // namespace addon_frame
