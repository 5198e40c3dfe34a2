// A value made on first use and never destroyed, not even at process exit: for state that threads
// the process has detached may still reach while the C library runs the static destructors.
#pragma once

namespace platform {

/// Holds a `T` made by its default constructor; its destructor leaves the `T` as it is.
template <class T> union NeverDestroyed {
  NeverDestroyed() : value() {}
  ~NeverDestroyed() {}
  T value;
};

} // namespace platform
