#include "platform/system/fd_io.h"
#include "platform/system/unique_fd.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

struct Pair {
  platform::UniqueFd a, b;
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    a.reset(fds[0]);
    b.reset(fds[1]);
  }
};

TEST(FdIo, ReadExactGathersPiecesAndRefusesAShortStream) {
  Pair p;
  std::thread writer([&] {
    for (std::string_view piece : {"ab", "c", "defg"})
      EXPECT_TRUE(platform::send_all(p.b.get(), piece));
    p.b.reset();
  });
  std::vector<std::uint8_t> got(5);
  ASSERT_TRUE(platform::read_exact(p.a.get(), got));
  EXPECT_EQ(std::string(got.begin(), got.end()), "abcde");
  writer.join();
  std::vector<std::uint8_t> rest(3);
  EXPECT_FALSE(platform::read_exact(p.a.get(), rest)); // only "fg" is left
}

TEST(FdIo, WritesLargerThanTheSocketBufferGoOutWhole) {
  Pair p;
  std::string big(4 << 20, 'x');
  std::thread writer([&] { EXPECT_TRUE(platform::write_all(p.b.get(), big)); });
  std::vector<std::uint8_t> got(big.size());
  ASSERT_TRUE(platform::read_exact(p.a.get(), got));
  writer.join();
}

TEST(FdIo, SendingToAPeerThatHasGoneFailsWithoutASignal) {
  Pair p;
  p.a.reset();
  EXPECT_FALSE(platform::send_all(p.b.get(), "lost"));
  EXPECT_EQ(errno, EPIPE);
}

} // namespace
