#include "macos/upload_fs.h"

#include "path_parts.h"
#include "upload_group.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace filecourier {

namespace {

using platform::IdentifiedItem;
using platform::ItemIdentity;
using platform::UniqueFd;

// The destination itself may be reached through links; nothing below it is.
constexpr int kDestinationFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Whatever took a created file's place is never followed, never waited on (a FIFO) and never
// made the process's terminal (a terminal device), before its identity is looked at.
constexpr int kReopenFlags = O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

constexpr std::string_view kFileReplaced = "the created file was replaced before its data arrived";

IoError last_error() { return IoError::system(errno); }

tl::expected<std::string, IoError> c_name(std::string_view text) {
  if (text.find('\0') != std::string_view::npos)
    return tl::unexpected(IoError::own(IoCategory::InvalidInput, "a name with a NUL"));
  return std::string(text);
}

tl::expected<IdentifiedItem, IoError> identity_at(int folder, const std::string& name) {
  return platform::identity_at(folder, name.c_str()).map_error(IoError::system);
}

tl::expected<IdentifiedItem, IoError> identity_of(int descriptor) {
  return platform::identity_of(descriptor).map_error(IoError::system);
}

tl::expected<UniqueFd, IoError> open_at(int folder, const std::string& name, int flags,
                                        mode_t mode = 0) {
  for (;;) {
    int fd = ::openat(folder, name.c_str(), flags, mode);
    if (fd >= 0)
      return UniqueFd(fd);
    if (errno != EINTR)
      return tl::unexpected(last_error());
  }
}

tl::expected<void, IoError> unlink_at(int folder, const std::string& name, bool is_folder) {
  while (::unlinkat(folder, name.c_str(), is_folder ? AT_REMOVEDIR : 0) != 0)
    if (errno != EINTR)
      return tl::unexpected(last_error());
  return {};
}

// The folder holding an item, reached by walking down from the destination: the deepest folder
// the walk opened, or the destination's own descriptor.
struct Parent {
  UniqueFd opened;
  int at = -1;
  std::string name;
};

tl::expected<Parent, IoError> walk_down(int destination, std::string_view relative) {
  Parent out;
  out.at = destination;
  std::size_t slash = relative.rfind('/');
  if (slash != std::string_view::npos) {
    for (std::string_view part : path_parts(relative.substr(0, slash))) {
      tl::expected<std::string, IoError> name = c_name(part);
      if (!name)
        return tl::unexpected(name.error());
      tl::expected<UniqueFd, IoError> next = open_at(out.at, *name, kFolderFlags);
      if (!next)
        return tl::unexpected(next.error());
      out.opened = std::move(*next);
      out.at = out.opened.get();
    }
  }
  tl::expected<std::string, IoError> name =
      c_name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  if (!name)
    return tl::unexpected(name.error());
  out.name = std::move(*name);
  return out;
}

// Items made within one tick of the file system's clock share their birth time, and a freed inode
// number is handed out again at once: the kind of item still tells a link from the file it
// replaced.
bool same_kind(const IdentifiedItem& item, bool is_folder) {
  return is_folder ? item.is_folder() : item.is_regular_file();
}

// A failure about one item: its quoted path, ": " and the failure's own text.
Failure about(std::string_view path, const IoError& error) {
  Failure failure = from_io(error);
  failure.message = quoted(path) + ": " + failure.message;
  return failure;
}

Failure replaced_as_made(std::string_view relative) {
  return Failure(Kind::AccessDenied, quoted(relative) + " was replaced as soon as it was made");
}

// Checked again at creation though the validation already rules these out: no part may lead
// outside the destination.
bool is_safe(std::string_view relative) {
  if (relative.empty())
    return false;
  std::vector<std::string_view> parts = path_parts(relative);
  for (std::string_view part : parts)
    if (part.empty() || part == "." || part == "..")
      return false;
  return parts.back().find('\0') == std::string_view::npos;
}

// The folders along the branch of the group being made, deepest last, each open, and the
// identity of every folder this upload made.
class OpenFolders {
public:
  explicit OpenFolders(int destination) : destination_(destination) {}

  /// The descriptor of `folder` ("" for the destination), opened down from the branch held.
  tl::expected<int, IoError> reach(std::string_view folder);
  /// A folder this upload made, open at `descriptor`: the next entries may be inside it.
  void made(std::string path, ItemIdentity identity, UniqueFd descriptor) {
    made_.insert_or_assign(path, identity);
    stack_.emplace_back(std::move(path), std::move(descriptor));
  }

private:
  int destination_;
  std::vector<std::pair<std::string, UniqueFd>> stack_;
  std::unordered_map<std::string, ItemIdentity> made_;
};

tl::expected<int, IoError> OpenFolders::reach(std::string_view folder) {
  auto holds = [&](const std::string& path) {
    return path == folder || (folder.starts_with(path) && folder[path.size()] == '/');
  };
  while (!stack_.empty() && !holds(stack_.back().first))
    stack_.pop_back();
  for (;;) {
    std::string_view top = stack_.empty() ? std::string_view() : stack_.back().first;
    int at = stack_.empty() ? destination_ : stack_.back().second.get();
    if (top == folder)
      return at;
    std::string_view rest = top.empty() ? folder : folder.substr(top.size() + 1);
    std::string_view part = rest.substr(0, rest.find('/'));
    std::string next = top.empty() ? std::string(part) : std::string(top) + "/" + std::string(part);
    auto known = made_.find(next);
    if (known == made_.end())
      return tl::unexpected(
          IoError::own(IoCategory::InvalidInput, "not a folder this upload made"));
    tl::expected<std::string, IoError> name = c_name(part);
    if (!name)
      return tl::unexpected(name.error());
    tl::expected<UniqueFd, IoError> opened = open_at(at, *name, kFolderFlags);
    if (!opened)
      return tl::unexpected(opened.error());
    tl::expected<IdentifiedItem, IoError> item = identity_of(opened->get());
    if (!item)
      return tl::unexpected(item.error());
    if (item->identity != known->second)
      return tl::unexpected(
          IoError::own(IoCategory::PermissionDenied, "a folder this upload made was replaced"));
    stack_.emplace_back(std::move(next), std::move(*opened));
  }
}

// One group's creation, entry by entry.
class Creation {
public:
  Creation(SharedDestination destination, CreatedGroup& group)
      : destination_(std::move(destination)), folders_(destination_->folder.get()), group_(group) {}

  tl::expected<void, Failure> make(std::uint32_t index, const TransferEntry& entry);

private:
  tl::expected<void, Failure> make_folder(int parent, const std::string& name,
                                          const std::string& relative, std::string full);
  tl::expected<void, Failure> make_file(std::uint32_t index, int parent, const std::string& name,
                                        const TransferEntry& entry, std::string full);

  SharedDestination destination_;
  OpenFolders folders_;
  CreatedGroup& group_;
};

tl::expected<void, Failure> Creation::make(std::uint32_t index, const TransferEntry& entry) {
  const std::string& relative = entry.path;
  if (!is_safe(relative))
    return tl::unexpected(Failure(Kind::InvalidPath, "unsafe upload path: " + quoted(relative)));
  std::size_t slash = relative.rfind('/');
  std::string_view folder =
      slash == std::string::npos ? std::string_view() : std::string_view(relative).substr(0, slash);
  std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
  tl::expected<int, IoError> parent = folders_.reach(folder);
  if (!parent)
    return tl::unexpected(about(relative, parent.error()));
  std::string full = join_path(destination_->path, relative);
  if (entry.is_folder)
    return make_folder(*parent, name, relative, std::move(full));
  return make_file(index, *parent, name, entry, std::move(full));
}

tl::expected<void, Failure> Creation::make_folder(int parent, const std::string& name,
                                                  const std::string& relative, std::string full) {
  while (::mkdirat(parent, name.c_str(), 0777) != 0)
    if (errno != EINTR)
      return tl::unexpected(from_io(last_error()));
  tl::expected<IdentifiedItem, IoError> item = identity_at(parent, name);
  if (!item) {
    (void)unlink_at(parent, name, /*is_folder=*/true);
    return tl::unexpected(from_io(item.error()));
  }
  if (!item->is_folder())
    return tl::unexpected(replaced_as_made(relative));
  group_.created.push_back(CreatedItem{relative, std::move(full), destination_,
                                       std::make_shared<SharedIdentity>(item->identity), true});
  tl::expected<UniqueFd, IoError> opened = open_at(parent, name, kFolderFlags);
  if (!opened)
    return tl::unexpected(from_io(opened.error()));
  tl::expected<IdentifiedItem, IoError> through = identity_of(opened->get());
  if (!through)
    return tl::unexpected(from_io(through.error()));
  if (through->identity != item->identity)
    return tl::unexpected(replaced_as_made(relative));
  folders_.made(relative, item->identity, std::move(*opened));
  return {};
}

tl::expected<void, Failure> Creation::make_file(std::uint32_t index, int parent,
                                                const std::string& name, const TransferEntry& entry,
                                                std::string full) {
  tl::expected<UniqueFd, IoError> file =
      open_at(parent, name, kCreateFlags, entry.executable ? 0777 : 0666);
  if (!file)
    return tl::unexpected(from_io(file.error()));
  tl::expected<IdentifiedItem, IoError> item = identity_of(file->get());
  if (!item)
    return tl::unexpected(from_io(item.error()));
  auto identity = std::make_shared<SharedIdentity>(item->identity);
  group_.created.push_back(CreatedItem{entry.path, full, destination_, identity, false});
  group_.files.emplace(index, PendingFile{entry.path, std::move(full), destination_, identity});
  return {}; // the file stays empty, and closed, until its data arrives
}

} // namespace

tl::expected<void, IoError> FsUpload::look_up(const std::string& path) {
  tl::expected<std::string, IoError> name = c_name(path);
  if (!name)
    return tl::unexpected(name.error());
  struct stat st {};
  if (::lstat(name->c_str(), &st) != 0)
    return tl::unexpected(last_error());
  return {};
}

tl::expected<CreatedGroup, CreationFailure>
FsUpload::create(const std::string& destination_path, std::span<const TransferEntry> entries) {
  CreatedGroup group;
  auto fail = [&](Failure failure) {
    return tl::unexpected(CreationFailure{std::move(failure), std::move(group.created)});
  };
  tl::expected<std::string, IoError> path = c_name(destination_path);
  if (!path)
    return fail(from_io(path.error()));
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0)
    return fail(from_io(last_error()));
  if (!S_ISDIR(st.st_mode))
    return fail(Failure(Kind::InvalidPath, "upload destination is not a folder"));
  tl::expected<UniqueFd, IoError> folder = open_at(AT_FDCWD, *path, kDestinationFlags);
  if (!folder)
    return fail(from_io(folder.error()));
  auto destination =
      std::make_shared<const Destination>(Destination{std::move(*folder), destination_path});
  {
    Creation creation(destination, group);
    for (std::uint32_t i = 0; i < entries.size(); ++i)
      if (tl::expected<void, Failure> made = creation.make(i, entries[i]); !made)
        return fail(std::move(made.error()));
  } // the folders of the branch close here
  return group;
}

tl::expected<OpenFile, Failure> FsUpload::open(PendingFile file) {
  auto reopen = [&]() -> tl::expected<UniqueFd, IoError> {
    tl::expected<Parent, IoError> parent =
        walk_down(file.destination->folder.get(), file.relative_path);
    if (!parent)
      return tl::unexpected(parent.error());
    tl::expected<UniqueFd, IoError> opened = open_at(parent->at, parent->name, kReopenFlags);
    if (!opened)
      return opened;
    tl::expected<IdentifiedItem, IoError> item = identity_of(opened->get());
    if (!item)
      return tl::unexpected(item.error());
    if (!item->is_regular_file() || item->identity != file.identity->current())
      return tl::unexpected(IoError::own(IoCategory::PermissionDenied, kFileReplaced));
    return opened;
  };
  tl::expected<UniqueFd, IoError> descriptor = reopen();
  if (!descriptor)
    return tl::unexpected(about(file.full_path, descriptor.error()));
  return OpenFile{std::move(file.identity), std::move(*descriptor)};
}

tl::expected<void, Failure> FsUpload::write_at(OpenFile& file, std::uint64_t offset,
                                               std::span<const std::uint8_t> bytes) {
  int fd = file.descriptor.get();
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
    return tl::unexpected(from_io(last_error()));
  tl::expected<void, Failure> outcome;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      outcome = tl::unexpected(from_io(last_error()));
      break;
    }
    if (n == 0) {
      outcome = tl::unexpected(Failure(Kind::Other, "failed to write whole buffer"));
      break;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  // What the descriptor is after the latest write is what the file's records know it by.
  if (tl::expected<IdentifiedItem, IoError> now = identity_of(fd))
    file.identity->record(now->identity);
  return outcome;
}

tl::expected<void, Failure> FsUpload::set_modified(const OpenFile& file, FileTime time) {
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                    {.tv_sec = time.seconds, .tv_nsec = time.nanoseconds}};
  if (::futimens(file.descriptor.get(), times) != 0)
    return tl::unexpected(from_io(last_error()));
  return {};
}

void FsUpload::give_folders_their_times(const std::vector<CreatedItem>& created,
                                        std::span<const FolderTime> times) {
  for (auto it = times.rbegin(); it != times.rend(); ++it) {
    const CreatedItem& item = created[it->entry_index];
    tl::expected<Parent, IoError> parent =
        walk_down(item.destination->folder.get(), item.relative_path);
    if (!parent)
      continue;
    tl::expected<UniqueFd, IoError> folder = open_at(parent->at, parent->name, kFolderFlags);
    if (!folder)
      continue;
    tl::expected<IdentifiedItem, IoError> now = identity_of(folder->get());
    if (now && now->identity == item.identity->current())
      (void)set_modified(OpenFile{item.identity, std::move(*folder)}, it->time);
  }
}

std::vector<std::string> FsUpload::discard_created(std::vector<CreatedItem> created) {
  std::vector<std::string> left;
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    auto remove = [&]() -> tl::expected<void, IoError> {
      tl::expected<Parent, IoError> parent =
          walk_down(it->destination->folder.get(), it->relative_path);
      if (!parent)
        return tl::unexpected(parent.error());
      tl::expected<IdentifiedItem, IoError> now = identity_at(parent->at, parent->name);
      if (!now)
        return tl::unexpected(now.error());
      // A link or another kind of item in its place is never the item made, even where the
      // clock has not moved on since (see `same_kind`).
      if (now->identity != it->identity->current() || !same_kind(*now, it->is_folder))
        return tl::unexpected(IoError::own(IoCategory::PermissionDenied,
                                           "it is no longer what this upload created, so it "
                                           "was left alone"));
      return unlink_at(parent->at, parent->name, it->is_folder);
    };
    if (tl::expected<void, IoError> removed = remove(); !removed)
      left.push_back(quoted(it->full_path) + ": " + removed.error().text());
  }
  return left;
}

} // namespace filecourier
