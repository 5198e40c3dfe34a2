#include "macos/instance.h"

#include "addon_frame/main_run_loop.h"
#include "macos/temp_folder.h"

#include <chrono>

namespace pastebridge {

namespace {

namespace appkit = platform::appkit;

constexpr std::chrono::milliseconds kPollInterval{100};

// Queues an event object {type, KEY: value} for `start`'s callback.
template <class MakeValue>
void queue_event(Instance& instance, const char* type, const char* key, MakeValue make_value) {
  instance.channel.queue([callback = instance.callback, type, key,
                          make_value = std::move(make_value)](addon_frame::Env env) {
    napi_value event = env.object();
    if (!env.set(event, "type", env.string(type)) || !env.set(event, key, make_value(env)))
      return;
    (void)callback->call(env, {event});
  });
}

// `receive_file_urls` of the poll: true when the pasteboard held file URLs, whatever came of it.
bool receive_file_urls(Instance& instance) {
  auto urls = instance.pasteboard->read_file_urls();
  if (!urls || urls->empty())
    return false;
  if (auto* held = instance.state ? std::get_if<LocalFiles>(&*instance.state) : nullptr;
      held && held->urls == *urls)
    return true;
  FileGroup group = pastebridge::receive_file_urls(*urls);
  queue_event(instance, "fileGroup", "descriptor",
              [blob = group.blob](addon_frame::Env env) { return env.buffer(blob); });
  instance.replace_state(LocalFiles{std::move(*urls), std::move(group), std::nullopt});
  return true;
}

void receive_text(Instance& instance) {
  auto text = instance.pasteboard->string_for_type(appkit::kPasteboardTypeString);
  if (!text)
    return;
  if (auto* held = instance.state ? std::get_if<Text>(&*instance.state) : nullptr;
      held && held->bytes == *text)
    return;
  queue_event(instance, "text", "text",
              [text = *text](addon_frame::Env env) { return env.string(text); });
  instance.replace_state(Text{std::move(*text)});
}

// One tick of the timer, on the JavaScript thread.
void poll(const std::weak_ptr<int>& token) {
  PasteSlot::Running instance = PasteSlot::running();
  if (!instance || instance->poll_token != token.lock())
    return;
  std::int64_t count = instance->pasteboard->change_count();
  if (count == instance->change_count)
    return;
  instance->change_count = count; // whatever follows, this change is not looked at again
  if (!receive_file_urls(*instance))
    receive_text(*instance);
}

} // namespace

void GroupLink::cancel() {
  std::lock_guard guard(lock_);
  cancelled_.store(true);
  channel_.reset();
}

Instance::Instance(addon_frame::JsChannel channel, SharedCallback callback,
                   std::shared_ptr<appkit::Pasteboard> pasteboard)
    : channel(std::move(channel)), callback(std::move(callback)),
      pasteboard(std::move(pasteboard)) {}

void Instance::track(const std::shared_ptr<GroupLink>& link) {
  std::erase_if(writes_, [](const auto& held) { return held.expired(); });
  writes_.push_back(link);
}

Instance::~Instance() {
  if (!pasteboard)
    return; // moved from
  for (const auto& held : writes_)
    if (auto link = held.lock())
      link->cancel();
  if (auto running_loop = loop.lock(); running_loop && timer) {
    // The timer is the loop's: a stop from another thread has the loop invalidate it.
    if (running_loop->on_loop_thread())
      timer->invalidate();
    else
      running_loop->post([timer = timer] { timer->invalidate(); });
  }
  if (state && std::holds_alternative<OutgoingFileGroup>(*state))
    pasteboard->clear_contents();
  state.reset();
  channel.reset();
  callback.reset();
  for (const auto& dir : temp_dirs)
    remove_tree(dir);
}

std::uint64_t cut_to_u64(double value) {
  if (!(value > 0))
    return 0;
  if (value >= 18446744073709551616.0)
    return UINT64_MAX;
  return static_cast<std::uint64_t>(value);
}

addon_frame::Js<napi_value> start_js(addon_frame::CallContext& cx) {
  ZOL_JS_TRY(function, cx.arg_function(0));
  auto callback =
      std::make_shared<addon_frame::JsCallbackRef>(addon_frame::JsCallbackRef::take(cx, *function));
  auto channel = addon_frame::JsChannel::acquire(cx);
  return PasteSlot::start(cx, [&]() -> addon_frame::Js<Instance> {
    ZOL_JS_TRY(loop, addon_frame::main_run_loop(cx));
    Instance instance(std::move(channel), std::move(callback), appkit::Pasteboard::general());
    // Whatever the pasteboard holds at `start` is never reported.
    instance.change_count = instance.pasteboard->change_count();
    instance.loop = *loop;
    instance.timer = (*loop)->schedule_timer(
        kPollInterval, true, [token = std::weak_ptr<int>(instance.poll_token)] { poll(token); });
    return instance;
  });
}

addon_frame::Js<napi_value> stop_js(addon_frame::CallContext& cx) {
  PasteSlot::stop();
  return cx.undefined();
}

addon_frame::Js<napi_value> set_text_js(addon_frame::CallContext& cx) {
  PasteSlot::Running instance = PasteSlot::running();
  if (!instance)
    return cx.throw_error("not running");
  ZOL_JS_TRY(text, cx.arg_string(0));
  instance->pasteboard->clear_contents();
  appkit::PasteboardObject objects[] = {*text};
  instance->pasteboard->write_objects(objects);
  instance->change_count = instance->pasteboard->change_count();
  instance->replace_state(Text{std::move(*text)});
  return cx.undefined();
}

} // namespace pastebridge
