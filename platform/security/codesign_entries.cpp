#include "codesign_entries.h"

#include "platform/system/paths.h"

#include <fstream>
#include <sstream>

namespace platform::security {

bool any_codesign_entry(const std::function<bool(const CodesignEntry&)>& visit) {
  std::string path = sim_path("codesign");
  if (path.empty())
    return false;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    CodesignEntry e;
    if (!(words >> e.kind >> e.team))
      continue;
    std::getline(words >> std::ws, e.subject);
    if (visit(e))
      return true;
  }
  return false;
}

} // namespace platform::security
