// The temporary folders into which a peer's file groups are written: each a fresh folder with a
// unique random name in the system's temporary directory, holding the "ZOL File Transfer" folder,
// and removed with everything in it when the add-on stops.
#pragma once

#include <string>
#include <tl/expected.hpp>

namespace pastebridge {

/// The name of the folder that receives a peer's group.
inline constexpr std::string_view kTransferFolderName = "ZOL File Transfer";

/// The system temporary directory as an absolute path: `TMPDIR` when set and not empty (a
/// relative one taken from the current directory now, so that a later change of directory does
/// not move it), else the per-user temporary directory, else "/tmp".
std::string system_temp_directory();

struct TransferFolder {
  std::string temp_dir; ///< the fresh temporary directory, absolute
  std::string base;     ///< "ZOL File Transfer" inside it
};

/// Makes a fresh temporary directory and the "ZOL File Transfer" folder in it (mode 0777 before
/// the file mode mask). When only the first could be made, its path comes with the failure's
/// text, so that it is still removed at the end.
tl::expected<TransferFolder, std::pair<std::string, std::string>> make_transfer_folder();

/// Removes `path` with all its contents, never following a symbolic link out of it: every level
/// is opened relative to the one above with O_NOFOLLOW and emptied with `unlinkat`. Failures are
/// ignored.
void remove_tree(const std::string& path);

} // namespace pastebridge
