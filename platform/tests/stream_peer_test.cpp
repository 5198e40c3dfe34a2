#include "platform/security/codesign.h"
#include "platform/security/socket_holders.h"
#include "platform/security/stream_peer.h"
#include "platform/security/unix_peer.h"
#include "platform/system/unique_fd.h"
#include "sim/testing/sim_root.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::UniqueFd;
using platform::security::kTeamIdentifier;
using platform::security::socket_holders;
using platform::security::stream_peer_signed_by;
using platform::security::unix_peer_inode;

ino_t inode_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

/// A connected stream pair: `mine` stays with the test, `theirs` is the end whose holders are
/// looked for, and the ways in which it comes to be held elsewhere.
class HeldPair {
public:
  HeldPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      mine.reset(fds[0]);
      theirs.reset(fds[1]);
      theirs_inode_ = inode_of(theirs.get());
    }
  }
  ~HeldPair() {
    for (pid_t child : children_) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    if (thread_.joinable()) {
      release_thread_.set_value();
      thread_.join();
    }
  }

  ino_t theirs_inode() const { return theirs_inode_; }

  /// Forks a child that holds every descriptor of this process (`theirs` too) and, when `program`
  /// is given, runs it with `theirs` still open; returns once the program runs.
  pid_t fork_holder(const char* program = nullptr) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
      return -1;
    UniqueFd ready_read(ready[0]), ready_write(ready[1]);
    pid_t child = ::fork();
    if (child == 0) {
      ::fcntl(theirs.get(), F_SETFD, 0);
      if (program) {
        ::execl(program, program, "60", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ready_write.reset();
      for (;;)
        ::pause();
    }
    // The read ends once every copy of the writing end is closed: by the child's exec or by the
    // child itself.
    ready_write.reset();
    char byte;
    while (::read(ready_read.get(), &byte, 1) < 0 && errno == EINTR) {
    }
    if (child > 0)
      children_.push_back(child);
    return child;
  }

  /// Starts a thread of this process with a file table of its own that holds `theirs`, then closes
  /// `theirs` in the process's table.
  bool hold_in_own_thread_table() {
    std::promise<bool> unshared;
    std::future<bool> done = unshared.get_future();
    thread_ = std::thread([&unshared, release = release_thread_.get_future()] {
      unshared.set_value(::unshare(CLONE_FILES) == 0);
      release.wait();
    });
    bool ok = done.get();
    theirs.reset();
    return ok;
  }

  /// Sends `theirs` in a message that is never received, and closes it here.
  bool send_in_flight() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      return false;
    carrier_[0].reset(fds[0]);
    carrier_[1].reset(fds[1]);
    int passed = theirs.get();
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof passed)] = {};
    char byte = 'x';
    iovec data{.iov_base = &byte, .iov_len = 1};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof passed);
    std::memcpy(CMSG_DATA(rights), &passed, sizeof passed);
    bool sent = ::sendmsg(carrier_[0].get(), &message, MSG_NOSIGNAL) == 1;
    theirs.reset();
    return sent;
  }

  UniqueFd mine;
  UniqueFd theirs;

private:
  ino_t theirs_inode_ = 0;
  std::vector<pid_t> children_;
  std::thread thread_;
  std::promise<void> release_thread_;
  UniqueFd carrier_[2];
};

TEST(UnixPeerInode, NamesTheOtherEndUntilItIsReleased) {
  HeldPair pair;
  ASSERT_TRUE(pair.mine);
  EXPECT_EQ(unix_peer_inode(pair.mine.get()), pair.theirs_inode());
  EXPECT_EQ(unix_peer_inode(pair.theirs.get()), inode_of(pair.mine.get()));
  pair.theirs.reset();
  EXPECT_EQ(unix_peer_inode(pair.mine.get()), ino_t{0});

  UniqueFd unconnected(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  EXPECT_EQ(unix_peer_inode(unconnected.get()), tl::unexpected(EPROTO));
  UniqueFd file(::open("/proc/self/stat", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(unix_peer_inode(file.get()), tl::unexpected(ENOTSOCK));
  EXPECT_EQ(unix_peer_inode(-1), tl::unexpected(EBADF));
}

struct HoldingCase {
  const char* name;
  /// Arranges who holds `theirs`; answers the processes expected to hold it.
  std::function<std::vector<pid_t>(HeldPair&)> arrange;
};

TEST(SocketHolders, FindsEveryProcessThatHoldsTheSocket) {
  const HoldingCase cases[] = {
      {"this process", [](HeldPair&) { return std::vector{::getpid()}; }},
      {"this process and a forked child",
       [](HeldPair& p) {
         return std::vector{::getpid(), p.fork_holder()};
       }},
      {"only a forked child",
       [](HeldPair& p) {
         pid_t child = p.fork_holder();
         p.theirs.reset();
         return std::vector{child};
       }},
      {"only a thread with a file table of its own",
       [](HeldPair& p) {
         EXPECT_TRUE(p.hold_in_own_thread_table());
         return std::vector{::getpid()};
       }},
      {"no process: it is in flight in a message",
       [](HeldPair& p) {
         EXPECT_TRUE(p.send_in_flight());
         return std::vector<pid_t>{};
       }},
  };
  for (const HoldingCase& c : cases) {
    HeldPair pair;
    ASSERT_TRUE(pair.theirs) << c.name;
    std::vector<pid_t> expected = c.arrange(pair);
    auto found = socket_holders(pair.theirs_inode());
    ASSERT_TRUE(found) << c.name << ": " << std::strerror(found.error());
    std::vector<pid_t> holding;
    for (const auto& holder : found->holding) {
      holding.push_back(holder.pid);
      EXPECT_EQ(holder.uid, ::getuid()) << c.name;
    }
    std::sort(expected.begin(), expected.end());
    std::sort(holding.begin(), holding.end());
    EXPECT_EQ(holding, expected) << c.name;
  }
}

struct PeerCase {
  const char* name;
  std::function<void(HeldPair&)> arrange;
  bool signed_by;
};

TEST(StreamPeerSignedBy, AcceptsOnlyWhenEveryHolderOfTheOtherEndIsSigned) {
  sim::testing::SimRoot root;
  root.write_file("/sim/codesign", "exe K2QW9ZV4RB " +
                                       std::filesystem::read_symlink("/proc/self/exe").string() +
                                       "\n");
  // The pair's creator, this process, is the peer that the kernel's credentials name throughout.
  const PeerCase cases[] = {
      {"held by this signed process", [](HeldPair&) {}, true},
      {"also held by a forked child", [](HeldPair& p) { p.fork_holder(); }, true},
      {"also held by an unsigned program that a child runs",
       [](HeldPair& p) { p.fork_holder("/bin/sleep"); }, false},
      {"only in flight in a message", [](HeldPair& p) { p.send_in_flight(); }, false},
      {"released everywhere: no one can read it", [](HeldPair& p) { p.theirs.reset(); }, true},
  };
  for (const PeerCase& c : cases) {
    HeldPair pair;
    ASSERT_TRUE(pair.mine) << c.name;
    c.arrange(pair);
    EXPECT_EQ(stream_peer_signed_by(pair.mine.get(), kTeamIdentifier), c.signed_by) << c.name;
  }
}

} // namespace
