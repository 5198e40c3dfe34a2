// filecourier's module registration: the nineteen functions in their fixed order, which is the
// key order of the exports object. Registration starts nothing: no instance, thread or key.
#include "addon_frame/registration.h"
#include "entry_js.h"
#include "macos/group_js.h"
#include "macos/items_js.h"
#include "macos/list_js.h"
#include "macos/queue.h"
#include "macos/read_js.h"
#include "macos/send_js.h"
#include "macos/upload_js.h"

namespace {

using namespace filecourier;

constexpr addon_frame::FunctionSpec kFunctions[] = {
    {"start", start_js},
    {"stop", stop_js},
    {"listDirectory", list_directory_js},
    {"cancelListDirectory", cancel_list_directory_js},
    {"buildTransferGroup", build_transfer_group_js},
    {"cancelBuildTransferGroup", cancel_build_transfer_group_js},
    {"describeFolder", describe_folder_js},
    {"checkUpload", check_upload_js},
    {"beginUpload", begin_upload_js},
    {"writeFileChunk", write_file_chunk_js},
    {"keepUpload", keep_upload_js},
    {"checkNewName", check_new_name_js},
    {"renameItem", rename_item_js},
    {"deleteItems", delete_items_js},
    {"abortUpload", abort_upload_js},
    {"beginSend", begin_send_js},
    {"sendRequest", send_request_js},
    {"sendRoom", send_room_js},
    {"abortSend", abort_send_js},
};

} // namespace

ZOL_ADDON_MODULE(kFunctions)
