// pastebridge's module registration: the six functions in their fixed order, which is the key
// order of the exports object. Registration starts nothing: no instance, timer or thread.
#include "addon_frame/registration.h"
#include "macos/instance.h"
#include "macos/peer_group.h"
#include "macos/read_js.h"

namespace {

using namespace pastebridge;

constexpr addon_frame::FunctionSpec kFunctions[] = {
    {"start", start_js},
    {"stop", stop_js},
    {"readFromFile", read_from_file_js},
    {"setFileGroup", set_file_group_js},
    {"setText", set_text_js},
    {"writeFileGroup", write_file_group_js},
};

} // namespace

ZOL_ADDON_MODULE(kFunctions)
