// The render block: which bytes of which buffers it zeroes, what it leaves alone (buffers without
// storage, a null flags pointer), and that it neither allocates nor makes a system call.
#include "render_block.h"

#include "allocation_count.h"

#include "sim/testing/case_name.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace virtual_synth {
namespace {

namespace pa = platform::avfaudio;

constexpr unsigned char kFill = 0xFF;
constexpr std::uint32_t kUnstoredBytes = 2048;

struct ZeroCase {
  const char* name;
  std::vector<long> sizes; // -1: a buffer without storage that announces kUnstoredBytes
  std::vector<std::size_t> zeroed;
};

// Each buffer's leading zero bytes, after a render that starts from buffers full of kFill; every
// byte past them must still hold kFill.
std::vector<std::size_t> render_and_count(const std::vector<long>& sizes, bool finished,
                                          pa::AudioUnitRenderActionFlags* flags) {
  std::vector<std::vector<unsigned char>> storage;
  pa::OwnedAudioBufferList list(static_cast<std::uint32_t>(sizes.size()));
  for (std::uint32_t i = 0; i < sizes.size(); ++i) {
    storage.emplace_back(sizes[i] < 0 ? 0 : static_cast<std::size_t>(sizes[i]), kFill);
    list.buffer(i) = pa::AudioBuffer{
        .mNumberChannels = 1,
        .mDataByteSize = sizes[i] < 0 ? kUnstoredBytes : static_cast<std::uint32_t>(sizes[i]),
        .mData = sizes[i] < 0 ? nullptr : storage.back().data()};
  }
  CompletionFlag flag(finished);
  EXPECT_EQ(render_silence(flag, flags, list.get()), 0);
  std::vector<std::size_t> zeroed;
  for (const auto& bytes : storage) {
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] == 0)
      ++n;
    for (std::size_t i = n; i < bytes.size(); ++i)
      EXPECT_EQ(bytes[i], kFill) << "byte " << i << " of a buffer of " << bytes.size();
    zeroed.push_back(n);
  }
  return zeroed;
}

class RenderZeroing : public ::testing::TestWithParam<ZeroCase> {};

TEST_P(RenderZeroing, ZeroesWholeSamplesOfEveryBufferWithStorage) {
  pa::AudioUnitRenderActionFlags flags = 5;
  EXPECT_EQ(render_and_count(GetParam().sizes, false, &flags), GetParam().zeroed);
  EXPECT_EQ(flags, 5u) << "an utterance in progress leaves the flags alone";
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, RenderZeroing,
    ::testing::Values(ZeroCase{"Empty", {0}, {0}}, ZeroCase{"ThreeBytesUntouched", {3}, {0}},
                      ZeroCase{"FourBytes", {4}, {4}}, ZeroCase{"TenBytesFirstEight", {10}, {8}},
                      ZeroCase{"OnePage", {4096}, {4096}},
                      ZeroCase{"WithoutStorageSkipped", {-1}, {0}},
                      ZeroCase{"Mixed", {0, 3, 4, 10, 4096, -1}, {0, 0, 4, 8, 4096, 0}}),
    sim::testing::CaseName{});

TEST(RenderBlock, ReplacesTheFlagsByCompleteOnceFinished) {
  pa::AudioUnitRenderActionFlags flags = 0xFFFF;
  EXPECT_EQ(render_and_count({10, -1}, true, &flags), (std::vector<std::size_t>{8, 0}));
  EXPECT_EQ(flags, pa::kAudioOfflineUnitRenderAction_Complete);
}

TEST(RenderBlock, TakesANullFlagsPointerAndANullBufferList) {
  EXPECT_EQ(render_and_count({10, -1}, true, nullptr), (std::vector<std::size_t>{8, 0}));
  CompletionFlag flag(true);
  EXPECT_EQ(render_silence(flag, nullptr, nullptr), 0);
}

TEST(RenderBlock, TheBlockHoldsTheFlagItWasMadeWith) {
  auto flag = std::make_shared<CompletionFlag>(false);
  pa::AUInternalRenderBlock block = make_render_block(flag);
  pa::AudioUnitRenderActionFlags flags = 3;
  pa::OwnedAudioBufferList list(0);
  block(&flags, nullptr, 512, 0, list.get(), nullptr, nullptr);
  EXPECT_EQ(flags, 3u);
  flag->store(true);
  flag.reset(); // the block keeps its own handle
  block(&flags, nullptr, 512, 0, list.get(), nullptr, nullptr);
  EXPECT_EQ(flags, pa::kAudioOfflineUnitRenderAction_Complete);
}

constexpr int kCalls = 1000;

// The render thread's steady state: a block whose utterance is complete, called again and again
// on a list of one buffer with storage and one without.
struct SteadyRender {
  pa::AUInternalRenderBlock block = make_render_block(std::make_shared<CompletionFlag>(true));
  std::vector<unsigned char> bytes = std::vector<unsigned char>(2048, kFill);
  pa::OwnedAudioBufferList list{2};
  pa::AudioTimeStamp time{};

  SteadyRender() {
    list.buffer(0) = {.mNumberChannels = 1, .mDataByteSize = 2048, .mData = bytes.data()};
    list.buffer(1) = {.mNumberChannels = 1, .mDataByteSize = 2048, .mData = nullptr};
  }
  // The action flags after kCalls calls.
  pa::AudioUnitRenderActionFlags run() {
    pa::AudioUnitRenderActionFlags flags = 0;
    for (int i = 0; i < kCalls; ++i)
      block(&flags, &time, 512, 0, list.get(), nullptr, nullptr);
    return flags;
  }
};

TEST(RenderBlock, AllocatesNothing) {
  SteadyRender render;
  std::size_t before = allocation_count();
  pa::AudioUnitRenderActionFlags flags = render.run();
  EXPECT_EQ(allocation_count(), before);
  EXPECT_EQ(flags, pa::kAudioOfflineUnitRenderAction_Complete);
}

// A child process runs the block under a seccomp filter that kills it at its first system call
// other than exit_group; its result goes through memory shared with the parent, so the child
// needs no call to report it.
TEST(RenderBlock, MakesNoSystemCall) {
  SteadyRender render;
  auto* shared = static_cast<std::uint32_t*>(::mmap(
      nullptr, sizeof(std::uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(shared, MAP_FAILED);
  *shared = 0;

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    sock_fprog filter{.len = sizeof program / sizeof program[0], .filter = program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0)
      ::_exit(2);
    *shared = render.run();
    ::syscall(SYS_exit_group, 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                              : "exit status " + std::to_string(WEXITSTATUS(status)));
  EXPECT_EQ(*shared, pa::kAudioOfflineUnitRenderAction_Complete);
  ::munmap(shared, sizeof(std::uint32_t));
}

} // namespace
} // namespace virtual_synth
