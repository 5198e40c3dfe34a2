#include "platform/system/item_identity.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

bool IdentifiedItem::is_folder() const { return type == S_IFDIR; }
bool IdentifiedItem::is_regular_file() const { return type == S_IFREG; }

namespace {

tl::expected<IdentifiedItem, int> identify(int at, const char* name, int flags) {
  struct statx st {};
  constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_BTIME;
  int rc;
  do
    rc = ::statx(at, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &st);
  while (rc != 0 && errno == EINTR);
  if (rc != 0)
    return tl::unexpected(errno);
  IdentifiedItem out;
  out.type = st.stx_mode & S_IFMT;
  out.identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  out.identity.inode = st.stx_ino;
  if ((st.stx_mask & STATX_BTIME) != 0)
    out.identity.birth = BirthTime{st.stx_btime.tv_sec, st.stx_btime.tv_nsec};
  return out;
}

} // namespace

tl::expected<IdentifiedItem, int> identity_at(int folder, const char* name) {
  return identify(folder, name, 0);
}

tl::expected<IdentifiedItem, int> identity_of(int descriptor) {
  return identify(descriptor, "", AT_EMPTY_PATH);
}

} // namespace platform
