#include "macos/peer_group.h"

#include "addon_frame/registration.h"
#include "macos/instance.h"
#include "macos/temp_folder.h"
#include "platform/foundation/text.h"
#include "platform/system/fd_io.h"

#include <array>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>

namespace pastebridge {

namespace {

using addon_frame::CallContext;
using addon_frame::Env;
using addon_frame::Js;

constexpr std::size_t kChunkSize = 65536;

// One entry still to make, as the group write copied it.
struct PeerEntry {
  windows_defs::Record record;
  std::uint32_t index;
  SharedCallback request_chunk;
};

// One running group write.
struct GroupWriter {
  std::deque<PeerEntry> queue;
  std::string base; // the "ZOL File Transfer" folder
  SharedCallback callback;
  std::shared_ptr<GroupLink> link;
  std::uint64_t total = 0;
  std::uint64_t written = 0;
};

// One file being written; it owns the group writer, which it continues once the file is done.
struct FileWriter {
  std::unique_ptr<GroupWriter> group;
  SharedCallback request_chunk;
  std::uint32_t index;
  std::uint64_t position = 0;
  platform::UniqueFd file;
};

void next_step(std::unique_ptr<GroupWriter> group);
void request_chunk(std::unique_ptr<FileWriter> writer);

template <class MakeFields> void queue_group_event(GroupWriter& group, MakeFields make_fields) {
  group.link->queue([callback = group.callback, make_fields = std::move(make_fields)](Env env) {
    napi_value event = env.object();
    if (!make_fields(env, event))
      return;
    (void)callback->call(env, {event});
  });
}

// The entry's name as a path inside the base folder; none when it would not lie inside it.
std::optional<std::string> entry_name(const windows_defs::Record& record) {
  std::string name = windows_defs::utf8_of(windows_defs::name_units(record));
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.ends_with('/'))
    name.pop_back();
  if (name.empty() || name.starts_with('/'))
    return std::nullopt;
  for (std::size_t from = 0; from <= name.size();) {
    std::size_t slash = std::min(name.find('/', from), name.size());
    if (std::string_view(name).substr(from, slash - from) == "..")
      return std::nullopt;
    from = slash + 1;
  }
  return name;
}

// The group writer's next step: folders are made at once, one after another, until the group
// ends or a file's first chunk is requested. A loop, so that a group of many folders in a row
// takes no more stack than one.
void next_step(std::unique_ptr<GroupWriter> group) {
  while (!group->link->cancelled()) {
    if (group->queue.empty()) {
      std::string path = platform::foundation::lossy_utf8(group->base);
      queue_group_event(*group, [path](Env env, napi_value event) {
        return env.set(event, "type", env.string("finished")) &&
               env.set(event, "path", env.string(path));
      });
      return;
    }
    PeerEntry entry = std::move(group->queue.front());
    group->queue.pop_front();
    auto name = entry_name(entry.record);
    if (!name)
      return;
    std::string target = group->base + "/" + *name;
    if (windows_defs::is_folder(entry.record)) {
      if (::mkdir(target.c_str(), 0777) != 0)
        return;
      continue;
    }
    platform::UniqueFd file(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file)
      return;
    request_chunk(std::make_unique<FileWriter>(FileWriter{
        std::move(group), std::move(entry.request_chunk), entry.index, 0, std::move(file)}));
    return;
  }
}

// What a `done` function holds: its chunk Buffer, the writer (taken by the first call) and the
// chunk's position.
struct Done {
  addon_frame::JsCallbackRef buffer; // a reference to the Buffer, which is no function
  std::mutex lock;
  std::unique_ptr<FileWriter> writer;
  std::uint64_t position;

  Js<napi_value> call(CallContext& cx) {
    std::unique_ptr<FileWriter> taken;
    {
      std::lock_guard guard(lock);
      taken = std::move(writer);
    }
    if (!taken)
      return cx.throw_error("already called");
    GroupWriter& group = *taken->group;
    if (group.link->cancelled())
      return cx.undefined();
    ZOL_JS_TRY(number, cx.arg_number(0));
    std::uint64_t count = cut_to_u64(*number);
    // The Buffer as it is now: JavaScript may have detached its memory since it was handed out.
    ZOL_JS_TRY(bytes, cx.to_buffer(buffer.value(cx)));
    if (count > bytes->size())
      return cx.throw_error("byte count exceeds buffer length");
    auto chunk = bytes->first(static_cast<std::size_t>(count));
    if (!platform::write_all(taken->file.get(),
                             {reinterpret_cast<const char*>(chunk.data()), chunk.size()}) &&
        !chunk.empty())
      return cx.undefined(); // a failed write ends the group write
    taken->position = position + count;
    if (count < kChunkSize) {
      taken->file.reset();
      group.written += taken->position;
      next_step(std::move(taken->group));
      return cx.undefined();
    }
    double progress =
        static_cast<double>(group.written + taken->position) / static_cast<double>(group.total);
    queue_group_event(group, [progress](Env env, napi_value event) {
      return env.set(event, "type", env.string("progress")) &&
             env.set(event, "progress", env.number(progress));
    });
    request_chunk(std::move(taken));
    return cx.undefined();
  }
};

// Asks the host, in a later turn, for the chunk at the writer's position.
void request_chunk(std::unique_ptr<FileWriter> writer) {
  auto link = writer->group->link;
  link->queue([writer = std::move(writer)](Env env) mutable {
    static const std::array<std::uint8_t, kChunkSize> zeros{};
    napi_value buffer = env.buffer(zeros);
    if (env.exception_pending())
      return; // the writer goes: the group write ends
    auto done = std::make_shared<Done>();
    done->buffer = addon_frame::JsCallbackRef::take(env, buffer);
    done->position = writer->position;
    SharedCallback chunk = writer->request_chunk;
    napi_value index = env.number(writer->index);
    napi_value position = env.number(static_cast<double>(writer->position));
    done->writer = std::move(writer);
    auto made =
        addon_frame::make_function(env, "done", [done](CallContext& cx) { return done->call(cx); });
    if (!made)
      return;
    (void)chunk->call(env, {index, position, buffer, *made});
  });
}

} // namespace

Js<napi_value> set_file_group_js(CallContext& cx) {
  PasteSlot::Running instance = PasteSlot::running();
  if (!instance)
    return cx.throw_error("not running");
  ZOL_JS_TRY(bytes, cx.arg_buffer(0));
  std::vector<std::uint8_t> descriptor(bytes->begin(), bytes->end());
  ZOL_JS_TRY(function, cx.arg_function(1));
  auto records = windows_defs::parse_blob(descriptor);
  if (!records)
    return cx.throw_error("the file group descriptor is shorter than its count says");
  auto request =
      std::make_shared<addon_frame::JsCallbackRef>(addon_frame::JsCallbackRef::take(cx, *function));
  auto channel = addon_frame::JsChannel::acquire(cx);
  OutgoingFileGroup group;
  for (std::size_t i = 0; i < records->size(); ++i)
    group.files.push_back({(*records)[i], static_cast<std::uint32_t>(i), request, channel});
  instance->pasteboard->clear_contents();
  instance->change_count = instance->pasteboard->change_count();
  instance->replace_state(std::move(group));
  return cx.undefined();
}

Js<napi_value> write_file_group_js(CallContext& cx) {
  PasteSlot::Running instance = PasteSlot::running();
  if (!instance)
    return cx.throw_error("not running");
  ZOL_JS_TRY(function, cx.arg_function(0));
  auto callback =
      std::make_shared<addon_frame::JsCallbackRef>(addon_frame::JsCallbackRef::take(cx, *function));
  auto* peer = instance->state ? std::get_if<OutgoingFileGroup>(&*instance->state) : nullptr;
  if (!peer)
    return cx.throw_error("no active file group");
  auto group = std::make_unique<GroupWriter>();
  for (const auto& file : peer->files) {
    group->queue.push_back({file.record, file.index, file.request_chunk});
    if (!windows_defs::is_folder(file.record))
      group->total += windows_defs::declared_size(file.record);
  }
  auto folder = make_transfer_folder();
  if (!folder) {
    if (!folder.error().first.empty())
      instance->temp_dirs.push_back(folder.error().first);
    return cx.throw_error(folder.error().second);
  }
  instance->temp_dirs.push_back(folder->temp_dir);
  group->base = folder->base;
  group->callback = std::move(callback);
  group->link = std::make_shared<GroupLink>(addon_frame::JsChannel::acquire(cx));
  instance->track(group->link);
  std::weak_ptr<GroupLink> link = group->link;
  next_step(std::move(group));
  return addon_frame::make_function(cx, "cancel", [link](CallContext& cancel_cx) {
    if (auto held = link.lock())
      held->cancel();
    return Js<napi_value>(cancel_cx.undefined());
  });
}

} // namespace pastebridge
