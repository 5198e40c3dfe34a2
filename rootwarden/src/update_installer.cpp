// Placeholder body of a service thread: it parks for the life of the process.
#include "services.h"

#include <unistd.h>

namespace rootwarden {

void update_installer_main() {
  for (;;)
    ::pause();
}

} // namespace rootwarden
