// The system's side of an audio-unit extension, over standard input and output (the form is in
// extension_main.h). The reader hands each request to a thread of its own, or to the render
// thread, as soon as it is read; answers wait for every earlier one so that they leave in request
// order. Units are numbered from 1 and kept until released; a call on a unit holds its own
// reference, so a release racing it frees the unit when that call returns.
#include "platform/foundation/extension_main.h"

#include "platform/avfaudio/speech_provider.h"
#include "platform/system/fatal.h"
#include "platform/system/fd_io.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::foundation {

namespace {

using avfaudio::AUAudioUnit;
using avfaudio::AUAudioUnitFactory;
using avfaudio::AudioBuffer;
using Json = nlohmann::json;
using Answer = nlohmann::ordered_json;

struct Registered {
  std::string_view name;
  PrincipalClassRegistration::Make make;
};

std::vector<Registered>& registered_classes() {
  static std::vector<Registered> classes;
  return classes;
}

// A request line longer than this is refused unread.
constexpr std::size_t kMaxLine = 16u << 20;
// What a render request may ask for: as many buffers, and bytes in each, as a render slice holds.
constexpr std::size_t kMaxBuffers = 64;
constexpr std::uint64_t kMaxBufferBytes = 1u << 20;
// A buffer without storage announces the bytes of 512 frames of 32-bit float.
constexpr avfaudio::AUAudioFrameCount kRenderFrames = 512;
constexpr std::uint32_t kUnstoredBufferBytes = kRenderFrames * sizeof(float);

// The description the system gives a speech synthesizer's units.
constexpr avfaudio::AudioComponentDescription kSpeechSynthesizerDescription{
    .componentType = avfaudio::kAudioUnitType_SpeechSynthesizer};

Answer refusal(std::string why) { return Answer{{"refused", std::move(why)}}; }

std::string op_of(const Json& request) {
  auto op = request.find("op");
  return op != request.end() && op->is_string() ? op->get<std::string>() : std::string();
}

// A whole number of hertz is written as one ("48000"), as the system's answers write it.
Answer rate_json(double hertz) {
  if (hertz >= 0 && hertz <= 1e9 && hertz == static_cast<double>(static_cast<std::uint64_t>(hertz)))
    return static_cast<std::uint64_t>(hertz);
  return hertz;
}

// Lines leave in request order: an answer waits in `waiting` until every earlier one has left.
class AnswerQueue {
public:
  void put(std::uint64_t sequence, const Answer& answer) {
    std::string line = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    waiting_.emplace(sequence, std::move(line));
    for (auto it = waiting_.begin(); it != waiting_.end() && it->first == next_;
         it = waiting_.erase(it), ++next_) {
      // A reader that has gone ends the process by SIGPIPE: the system's side is gone, and
      // with it the extension, as on a Mac.
      write_all(STDOUT_FILENO, it->second);
    }
  }

private:
  std::mutex mutex_;
  std::map<std::uint64_t, std::string> waiting_;
  std::uint64_t next_ = 0;
};

class UnitTable {
public:
  std::int64_t add(std::shared_ptr<AUAudioUnit> unit) {
    std::lock_guard lock(mutex_);
    units_.emplace(next_, std::move(unit));
    return next_++;
  }
  std::shared_ptr<AUAudioUnit> find(std::int64_t id) {
    std::lock_guard lock(mutex_);
    auto it = units_.find(id);
    return it == units_.end() ? nullptr : it->second;
  }
  bool remove(std::int64_t id) {
    std::shared_ptr<AUAudioUnit> gone; // released outside the lock
    std::lock_guard lock(mutex_);
    auto it = units_.find(id);
    if (it == units_.end())
      return false;
    gone = std::move(it->second);
    units_.erase(it);
    return true;
  }
  void clear() {
    std::map<std::int64_t, std::shared_ptr<AUAudioUnit>> gone;
    std::lock_guard lock(mutex_);
    gone.swap(units_);
  }

private:
  std::mutex mutex_;
  std::map<std::int64_t, std::shared_ptr<AUAudioUnit>> units_;
  std::int64_t next_ = 1;
};

// The calls in progress, each on a detached thread of its own, so that a long-lived host keeps
// nothing of the calls that have returned.
class CallCount {
public:
  void started() {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  void ended() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0)
      idle_.notify_all();
  }
  void wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_ == 0; });
  }

private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

struct Host {
  AUAudioUnitFactory& factory;
  UnitTable units;
  AnswerQueue answers;
  CallCount calls;
};

Answer voice_json(const avfaudio::AVSpeechSynthesisProviderVoice& voice) {
  return Answer{{"name", voice.name},
                {"identifier", voice.identifier},
                {"primaryLanguages", voice.primaryLanguages},
                {"supportedLanguages", voice.supportedLanguages}};
}

Answer voices(Host& host) {
  Answer list = Answer::array();
  if (auto unit = std::dynamic_pointer_cast<avfaudio::AVSpeechSynthesisProviderAudioUnit>(
          host.factory.createAudioUnitWithComponentDescription(kSpeechSynthesizerDescription,
                                                               nullptr)))
    for (const auto& voice : unit->speechVoices())
      list.push_back(voice_json(voice));
  return Answer{{"voices", std::move(list)}};
}

Answer create(Host& host, const Json& request) {
  auto flag = request.find("errorPointer");
  bool error_pointer = flag != request.end() && flag->is_boolean() && flag->get<bool>();
  NSErrorRef error;
  auto unit = host.factory.createAudioUnitWithComponentDescription(
      kSpeechSynthesizerDescription, error_pointer ? &error : nullptr);
  if (unit)
    return Answer{{"unit", host.units.add(std::move(unit))}};
  Answer answer{{"unit", nullptr}, {"error", nullptr}};
  if (error)
    answer["error"] = Answer{{"domain", error->domain()}, {"code", error->code()}};
  return answer;
}

Answer busses(AUAudioUnit& unit) {
  Answer list = Answer::array();
  if (auto array = unit.outputBusses())
    for (std::size_t i = 0; i < array->count(); ++i) {
      const auto& format = array->objectAtIndexedSubscript(i)->format();
      if (!format) {
        list.push_back(nullptr);
        continue;
      }
      list.push_back(Answer{
          {"sampleRate", rate_json(format->sampleRate())},
          {"channels", format->channelCount()},
          {"layoutTag", format->channelLayout().layoutTag()},
          {"float32", format->commonFormat() == avfaudio::AVAudioCommonFormat::PCMFormatFloat32},
          {"interleaved", format->isInterleaved()}});
    }
  return Answer{{"busses", std::move(list)}};
}

std::optional<std::uint64_t> unsigned_field(const Json& request, const char* key,
                                            std::uint64_t maximum) {
  auto it = request.find(key);
  if (it == request.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() > maximum)
    return std::nullopt;
  return it->get<std::uint64_t>();
}

Answer render(AUAudioUnit& unit, const Json& request) {
  auto flags_field = request.find("flags");
  bool null_flags = flags_field != request.end() && flags_field->is_null();
  auto flags = unsigned_field(request, "flags", UINT32_MAX);
  auto fill = unsigned_field(request, "fill", 255);
  auto sizes = request.find("buffers");
  if ((!flags && !null_flags) || !fill)
    return refusal("render needs \"flags\" (0 to 4294967295, or null) and \"fill\" (0 to 255)");
  if (sizes == request.end() || !sizes->is_array() || sizes->size() > kMaxBuffers)
    return refusal("render needs \"buffers\": at most 64 byte sizes or nulls");
  std::vector<std::vector<unsigned char>> storage;
  std::vector<bool> stored;
  for (const auto& size : *sizes) {
    if (!size.is_null() &&
        !(size.is_number_unsigned() && size.get<std::uint64_t>() <= kMaxBufferBytes))
      return refusal("a render buffer's byte size is null or 0 to 1048576");
    stored.push_back(!size.is_null());
    storage.emplace_back(size.is_null() ? 0 : size.get<std::size_t>(),
                         static_cast<unsigned char>(*fill));
  }
  avfaudio::OwnedAudioBufferList list(static_cast<std::uint32_t>(storage.size()));
  if (!list)
    return refusal("no memory for the buffer list");
  for (std::uint32_t i = 0; i < storage.size(); ++i) {
    AudioBuffer& buffer = list.buffer(i);
    buffer.mNumberChannels = 1;
    buffer.mDataByteSize =
        stored[i] ? static_cast<std::uint32_t>(storage[i].size()) : kUnstoredBufferBytes;
    buffer.mData = stored[i] ? storage[i].data() : nullptr;
  }
  avfaudio::AudioUnitRenderActionFlags action_flags = flags.value_or(0);
  avfaudio::AudioTimeStamp timestamp{};
  avfaudio::AUInternalRenderBlock block = unit.internalRenderBlock();
  if (!block)
    return refusal("the unit has no render block");
  avfaudio::AUAudioUnitStatus status = block(null_flags ? nullptr : &action_flags, &timestamp,
                                             kRenderFrames, 0, list.get(), nullptr, nullptr);
  Answer zeroed = Answer::array();
  for (const auto& bytes : storage) {
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] == 0)
      ++n;
    zeroed.push_back(n);
  }
  Answer answer{{"status", status}, {"flags", nullptr}, {"zeroed", std::move(zeroed)}};
  if (!null_flags)
    answer["flags"] = action_flags;
  return answer;
}

// The number of the unit a request names; none when it names none.
std::optional<std::int64_t> unit_id_of(const Json& request) {
  auto id = request.find("unit");
  if (id == request.end() || !id->is_number_integer())
    return std::nullopt;
  return id->get<std::int64_t>();
}

constexpr std::string_view kNeedsUnit = "the request needs \"unit\"";

// A request that names a unit: its unit, or why there is none.
std::shared_ptr<AUAudioUnit> unit_of(Host& host, const Json& request, std::string& why) {
  std::optional<std::int64_t> id = unit_id_of(request);
  if (!id) {
    why = kNeedsUnit;
    return nullptr;
  }
  auto unit = host.units.find(*id);
  if (!unit)
    why = "no unit " + std::to_string(*id);
  return unit;
}

Answer serve(Host& host, const Json& request) {
  const std::string op = op_of(request);
  if (op == "voices")
    return voices(host);
  if (op == "create")
    return create(host, request);
  if (op == "release") {
    std::optional<std::int64_t> id = unit_id_of(request);
    if (!id)
      return refusal(std::string(kNeedsUnit));
    if (!host.units.remove(*id))
      return refusal("no unit " + std::to_string(*id) + " to release");
    return Answer{{"ok", true}};
  }
  if (op.empty())
    return refusal("the request needs \"op\" as a string");
  if (op != "busses" && op != "synthesize" && op != "cancel" && op != "render")
    return refusal("unknown op \"" + op + "\"");
  std::string why;
  auto unit = unit_of(host, request, why);
  if (!unit)
    return refusal(why);
  if (op == "busses")
    return busses(*unit);
  if (op == "render")
    return render(*unit, request);
  auto speech = std::dynamic_pointer_cast<avfaudio::AVSpeechSynthesisProviderAudioUnit>(unit);
  if (!speech)
    return refusal("the unit is not a speech synthesizer");
  if (op == "cancel") {
    speech->cancelSpeechRequest();
    return Answer{{"ok", true}};
  }
  auto ssml = request.find("ssml");
  auto voice = request.find("voice");
  if (ssml == request.end() || !ssml->is_string() ||
      (voice != request.end() && !voice->is_string()))
    return refusal("synthesize needs \"ssml\" as a string (and \"voice\", if given, as one)");
  avfaudio::AVSpeechSynthesisProviderVoice provider_voice;
  if (voice != request.end())
    provider_voice.identifier = voice->get<std::string>();
  speech->synthesizeSpeechRequest(
      avfaudio::AVSpeechSynthesisProviderRequest::initWithSSMLRepresentation(
          ssml->get<std::string>(), std::move(provider_voice)));
  return Answer{{"ok", true}};
}

// Renders, one after another, on a thread of their own.
class RenderThread {
public:
  explicit RenderThread(Host& host) : host_(host), thread_([this] { run(); }) {}
  ~RenderThread() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void post(std::uint64_t sequence, Json request) {
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back(sequence, std::move(request));
    }
    wake_.notify_one();
  }

private:
  void run() {
    for (;;) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return ended_ || !queue_.empty(); });
      if (queue_.empty())
        return;
      auto [sequence, request] = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      host_.answers.put(sequence, serve(host_, request));
    }
  }

  Host& host_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::uint64_t, Json>> queue_;
  bool ended_ = false;
  std::thread thread_;
};

// One line of standard input without its line feed; none at end of input. A line past the limit
// is read to its end and comes back as `too_long`.
std::optional<std::string> read_line(bool& too_long) {
  std::string line;
  too_long = false;
  for (;;) {
    int c = ::getchar_unlocked(); // only the reader reads standard input
    if (c == EOF)
      return line.empty() && !too_long ? std::nullopt : std::optional(std::move(line));
    if (c == '\n')
      return line;
    if (line.size() < kMaxLine)
      line.push_back(static_cast<char>(c));
    else
      too_long = true;
  }
}

} // namespace

PrincipalClassRegistration::PrincipalClassRegistration(std::string_view name, Make make) {
  registered_classes().push_back({name, make});
}

int NSExtensionMain(int, char**) {
  if (registered_classes().size() != 1)
    fatal("an extension needs exactly one principal class");
  std::unique_ptr<NSExtensionRequestHandling> principal = registered_classes().front().make();
  auto* factory = dynamic_cast<AUAudioUnitFactory*>(principal.get());
  if (factory == nullptr)
    fatal("the principal class does not adopt AUAudioUnitFactory");
  NSExtensionContext context;
  principal->beginRequestWithExtensionContext(context);

  Host host{*factory, {}, {}, {}};
  {
    RenderThread renders(host);
    bool too_long = false;
    for (std::uint64_t sequence = 0;; ++sequence) {
      std::optional<std::string> line = read_line(too_long);
      if (!line)
        break;
      // A line past the limit is refused whole, without parsing what was kept of it.
      Json request = too_long ? Json() : Json::parse(*line, nullptr, false);
      if (too_long || !request.is_object()) {
        host.answers.put(sequence, refusal("a request is one JSON object on one line"));
      } else if (op_of(request) == "render") {
        renders.post(sequence, std::move(request));
      } else {
        host.calls.started();
        std::thread([&host, sequence, request = std::move(request)] {
          host.answers.put(sequence, serve(host, request));
          host.calls.ended();
        }).detach();
      }
    }
    host.calls.wait_idle();
  }
  host.units.clear();
  return 0;
}

} // namespace platform::foundation
