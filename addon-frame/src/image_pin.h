// Keeps the add-on's own image mapped for the life of the process.
//
// Node unloads an add-on when the last environment that loaded it ends (a Worker that ends or is
// terminated), but code of the add-on may still be due to run: a thread it started that has not
// ended yet, or a per-thread destructor (OpenSSL's thread state, a C++ thread_local) that the C
// library runs when a thread that used it exits. Pinning the image makes every such call safe.
#pragma once

namespace addon_frame {

/// Makes the image that holds the frame (this add-on) impossible to unload (once per process).
void keep_image_loaded();

} // namespace addon_frame
