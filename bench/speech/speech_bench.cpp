// speech_bench: the virtual synthesizer's two hot paths, each beside a reference measured in the
// same run.
//   relay:  utterances per second, each a synthesize call (connect, the line, a waiter thread)
//           until the render block reports it complete after the host's one byte; beside a bare
//           loop of the same shape (connect, write the line, a thread started that reads one
//           byte and closes, waited for). Goal: at least 0.7 of the bare loop.
//   render: the render block's time per call for one 2,048-byte buffer, beside a memset of the
//           same buffer. Goal: at most 2 times.
#include "bindings/virtual_synth_audio_unit.h"
#include "lib.h"
#include "socket_path.h"
#include "ssml_line.h"

#include "internal_ipc/virtual_synth.h"
#include "platform/system/fatal.h"
#include "platform/system/fd_io.h"
#include "platform/system/paths.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pa = platform::avfaudio;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kUtterances = 20000;
constexpr int kRenderCalls = 5'000'000;
constexpr int kRounds = 3;
constexpr std::uint32_t kBufferBytes = 2048;
constexpr const char* kSsml = "<speak>Mail, 3 new messages</speak>";

// The host: every connection read to its line feed (or end: a probe), answered with one byte
// and closed.
class Host {
public:
  explicit Host(const std::string& path) {
    auto address = platform::unix_address(path);
    listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!address || !listener_ || ::bind(listener_.get(), address->get(), address->length) != 0 ||
        ::listen(listener_.get(), 128) != 0)
      platform::fatal("cannot listen at " + path);
    thread_ = std::thread([this] { serve(); });
  }
  ~Host() {
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
  }

private:
  void serve() {
    for (;;) {
      platform::UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!connection)
        return;
      char chunk[256];
      for (;;) {
        ssize_t n = ::recv(connection.get(), chunk, sizeof chunk, 0);
        if (n <= 0)
          break;
        if (std::memchr(chunk, '\n', static_cast<std::size_t>(n)) != nullptr) {
          platform::send_all(connection.get(), "!");
          break;
        }
      }
    }
  }

  platform::UniqueFd listener_;
  std::thread thread_;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Utterances per second through the audio unit: each one synthesized and rendered until the
// render block reports it complete.
double relay_rate(pa::AUAudioUnit& unit) {
  auto& speech = static_cast<virtual_synth::VirtualSynthAudioUnit&>(unit);
  pa::AUInternalRenderBlock block = speech.internalRenderBlock();
  pa::OwnedAudioBufferList list(0);
  auto request = pa::AVSpeechSynthesisProviderRequest::initWithSSMLRepresentation(kSsml, {});
  auto start = Clock::now();
  for (int i = 0; i < kUtterances; ++i) {
    speech.synthesizeSpeechRequest(request);
    pa::AudioUnitRenderActionFlags flags = 0;
    while (flags != pa::kAudioOfflineUnitRenderAction_Complete)
      block(&flags, nullptr, 512, 0, list.get(), nullptr, nullptr);
  }
  return kUtterances / seconds_since(start);
}

// The bare loop's reader thread: one byte, then the connection closes and the loop goes on.
struct BareReader {
  platform::UniqueFd connection;
  std::atomic<bool>* done;
};

void* read_one_byte(void* argument) {
  std::unique_ptr<BareReader> reader(static_cast<BareReader*>(argument));
  char byte;
  ::recv(reader->connection.get(), &byte, 1, 0);
  reader->connection.reset();
  reader->done->store(true, std::memory_order_release);
  return nullptr;
}

double bare_rate(const std::string& path) {
  const std::string line = virtual_synth::ssml_line(kSsml);
  auto start = Clock::now();
  for (int i = 0; i < kUtterances; ++i) {
    platform::UniqueFd connection = virtual_synth::connect_to_host(path);
    if (!connection || !platform::send_all(connection.get(), line))
      platform::fatal("the bare loop cannot reach the host");
    std::atomic<bool> done{false};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    auto reader = std::make_unique<BareReader>(BareReader{std::move(connection), &done});
    if (::pthread_create(&thread, &attributes, read_one_byte, reader.get()) != 0)
      platform::fatal("failed to spawn thread");
    reader.release();
    pthread_attr_destroy(&attributes);
    while (!done.load(std::memory_order_acquire)) {
    }
  }
  return kUtterances / seconds_since(start);
}

// Nanoseconds per render call for one buffer of kBufferBytes.
double render_ns(pa::AUAudioUnit& unit, std::vector<unsigned char>& bytes) {
  pa::AUInternalRenderBlock block = unit.internalRenderBlock();
  pa::OwnedAudioBufferList list(1);
  list.buffer(0) = {.mNumberChannels = 1, .mDataByteSize = kBufferBytes, .mData = bytes.data()};
  pa::AudioUnitRenderActionFlags flags = 0;
  pa::AudioTimeStamp time{};
  auto start = Clock::now();
  for (int i = 0; i < kRenderCalls; ++i) {
    block(&flags, &time, 512, 0, list.get(), nullptr, nullptr);
    asm volatile("" : : "r"(bytes.data()) : "memory");
  }
  return seconds_since(start) * 1e9 / kRenderCalls;
}

// The size is read at run time, as the block reads the buffer's, so that both call the C
// library's memset rather than one of them an inlined store loop.
double memset_ns(std::vector<unsigned char>& bytes) {
  volatile std::uint32_t size = kBufferBytes;
  auto start = Clock::now();
  for (int i = 0; i < kRenderCalls; ++i) {
    std::memset(bytes.data(), 0, size);
    asm volatile("" : : "r"(bytes.data()) : "memory");
  }
  return seconds_since(start) * 1e9 / kRenderCalls;
}

} // namespace

int main() {
  char root[] = "/tmp/zs.XXXXXX";
  if (::mkdtemp(root) == nullptr)
    platform::fatal("cannot make a simulation root");
  ::setenv("ZOL_SIM_ROOT", root, 1);
  std::filesystem::create_directories(platform::home_directory() + "/Library/Group Containers/" +
                                      std::string(internal_ipc::kVirtualSynthApplicationGroup));
  auto path = virtual_synth::socket_path();
  if (!path)
    platform::fatal("no group container");
  {
    Host host(*path);
    auto unit = create_audio_unit(nullptr, {.componentType = pa::kAudioUnitType_SpeechSynthesizer});
    if (!unit)
      platform::fatal("no audio unit while the host listens");

    double relay = 0, bare = 0;
    for (int round = 0; round < kRounds; ++round) {
      relay = std::max(relay, relay_rate(*unit));
      bare = std::max(bare, bare_rate(*path));
    }
    std::printf(
        "relay:  %.0f utterances/s through the unit, %.0f/s bare loop, ratio %.2f (goal >= 0.70)\n",
        relay, bare, relay / bare);

    std::vector<unsigned char> bytes(kBufferBytes, 0xFF);
    double block = 1e30, reference = 1e30;
    for (int round = 0; round < kRounds; ++round) {
      block = std::min(block, render_ns(*unit, bytes));
      reference = std::min(reference, memset_ns(bytes));
    }
    std::printf(
        "render: %.1f ns per call for %u bytes, memset %.1f ns, ratio %.2f (goal <= 2.00)\n", block,
        kBufferBytes, reference, block / reference);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
