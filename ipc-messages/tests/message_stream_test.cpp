#include "internal_ipc/message_stream.h"

#include "platform/system/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <vector>

namespace {

using internal_ipc::DecodeError;
using internal_ipc::MacosHidInputValue;
using internal_ipc::MessageStream;

// A connected pair; the reading side gives up after a while instead of waiting forever, so a reader
// that waits for bytes it should not need fails the test instead of hanging it.
struct SocketPair {
  platform::UniqueFd reader, writer;
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      ADD_FAILURE() << "socketpair";
    reader.reset(fds[0]);
    writer.reset(fds[1]);
    timeval tv{5, 0};
    ::setsockopt(reader.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  void send(std::string_view bytes) const {
    ASSERT_EQ(::write(writer.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

std::vector<MacosHidInputValue> read_all(MessageStream& stream, DecodeError* end) {
  std::vector<MacosHidInputValue> values;
  for (;;) {
    auto value = stream.next_hid_input_value();
    if (!value.has_value()) {
      *end = value.error();
      return values;
    }
    values.push_back(*value);
  }
}

TEST(MessageStream, TakesBackToBackValuesWithOrWithoutWhitespace) {
  SocketPair pair;
  pair.send(R"({"usage_page":7,"usage":4,"int_value":1}{"usage_page":7,"usage":4,"int_value":0})"
            " \n\t\r[12,233,1]\n{\"x\":[],\"int_value\":-1,\"usage\":5,\"usage_page\":255}  ");
  pair.writer.reset();
  MessageStream stream(pair.reader.get());
  DecodeError end{};
  std::vector<MacosHidInputValue> values = read_all(stream, &end);
  EXPECT_EQ(values, (std::vector<MacosHidInputValue>{{7, 4, 1}, {7, 4, 0}, {12, 233, 1}, {255, 5, -1}}));
  EXPECT_EQ(end, DecodeError::EndOfInput);
}

TEST(MessageStream, HandsOverEachValueAsSoonAsItsLastByteArrives) {
  SocketPair pair;
  MessageStream stream(pair.reader.get());
  const std::string one = R"({"usage_page":7,"usage":4,"int_value":1})";
  pair.send(one.substr(0, 17));
  pair.send(one.substr(17));
  auto first = stream.next_hid_input_value();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, (MacosHidInputValue{7, 4, 1}));
  // Byte by byte, nothing after the closing bracket.
  for (char c : std::string_view("[7,5,0]"))
    pair.send(std::string_view(&c, 1));
  auto second = stream.next_hid_input_value();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, (MacosHidInputValue{7, 5, 0}));
}

TEST(MessageStream, EndsOnTheFirstValueThatIsNotAMessage) {
  for (std::string_view tail : {R"({"usage_page":7,"usage":4,"int_value":7.0})",
                                R"({"usage_page":7,"usage":4294967296,"int_value":1})",
                                R"({"usage_page":"7","usage":4,"int_value":1})", "7 ", "}", "x",
                                R"({"usage_page":7,"usage")", "\xEF\xBB\xBF[7,4,0]"}) {
    SocketPair pair;
    pair.send(R"([7,4,1])");
    pair.send(tail);
    pair.send(R"([7,4,0])");
    pair.writer.reset();
    MessageStream stream(pair.reader.get());
    DecodeError end{};
    EXPECT_EQ(read_all(stream, &end), (std::vector<MacosHidInputValue>{{7, 4, 1}})) << tail;
    EXPECT_EQ(end, DecodeError::Malformed) << tail;
  }
}

TEST(MessageStream, TellsAReadFailureFromTheEnd) {
  platform::UniqueFd write_only(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  MessageStream stream(write_only.get());
  auto value = stream.next_hid_input_value();
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error(), DecodeError::ReadFailed);

  SocketPair pair;
  pair.writer.reset();
  MessageStream empty(pair.reader.get());
  value = empty.next_hid_input_value();
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error(), DecodeError::EndOfInput);
}

// Values far larger than any message: each must end the stream as malformed after the reader has
// taken in little more than the bound, while the writer still has most of its bytes to send.
struct OversizedValue {
  const char* name;
  std::string head; ///< written once
  char filler;      ///< then written without end
};

class MessageStreamBound : public testing::TestWithParam<OversizedValue> {};

TEST_P(MessageStreamBound, EndsTheStreamAfterAFixedAmountOfInput) {
  const OversizedValue& c = GetParam();
  SocketPair pair;
  constexpr std::size_t kOffered = 64 * 1024 * 1024;
  std::atomic<std::size_t> sent{0};
  std::thread writer([&] {
    std::string chunk(64 * 1024, c.filler);
    std::size_t n = static_cast<std::size_t>(::write(pair.writer.get(), c.head.data(), c.head.size()));
    while (n < kOffered) {
      ssize_t w = ::send(pair.writer.get(), chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (w <= 0)
        break; // the reader has closed
      n += static_cast<std::size_t>(w);
      sent = n;
    }
  });
  {
    MessageStream stream(pair.reader.get());
    auto value = stream.next_hid_input_value();
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error(), DecodeError::Malformed);
    // What the reader took in: its bound, one read ahead and what the socket holds.
    EXPECT_LT(sent.load(), std::size_t{4 * 1024 * 1024});
  }
  pair.reader.reset();
  writer.join();
}

INSTANTIATE_TEST_SUITE_P(
    Oversized, MessageStreamBound,
    testing::Values(
        OversizedValue{"DigitsWithoutEnd", R"({"usage_page":)", '7'},
        OversizedValue{"UnknownStringWithoutEnd", R"({"usage_page":7,"x":")", 'a'},
        OversizedValue{"MemberNameWithoutEnd", R"({")", 'a'},
        OversizedValue{"WhitespaceWithoutEnd", R"({"usage_page":7,)", ' '},
        OversizedValue{"NestingWithoutEnd", R"({"x":)", '['}),
    [](const testing::TestParamInfo<OversizedValue>& info) { return std::string(info.param.name); });

// At the bounds, and just past them, inside one value that is otherwise a message.
TEST(MessageStream, ReadsValuesUpToTheBoundsAndEndsJustPastThem) {
  using internal_ipc::ValueBoundBuf;
  const std::string digits(ValueBoundBuf::kMaxNumberDigits, '1');
  const std::string text(ValueBoundBuf::kMaxStringBytes, 'a');
  struct Case {
    const char* name;
    std::string value;
    bool read;
  } cases[] = {
      {"the widest numbers", R"({"usage_page":4294967295,"usage":0,"int_value":-9223372036854775808})", true},
      {"an unknown number of 20 digits", R"({"x":)" + digits + R"(,"usage_page":7,"usage":4,"int_value":1})", true},
      {"an unknown number of 21 digits", R"({"x":1)" + digits + R"(,"usage_page":7,"usage":4,"int_value":1})", false},
      {"an unknown string at the bound", R"({"x":")" + text + R"(","usage_page":7,"usage":4,"int_value":1})", true},
      {"an unknown string past the bound", R"({"x":"a)" + text + R"(","usage_page":7,"usage":4,"int_value":1})", false},
      {"escapes in a string", R"({"x":"\"\\)" + text.substr(4) + R"(","usage_page":7,"usage":4,"int_value":1})", true},
  };
  for (const Case& c : cases) {
    SocketPair pair;
    pair.send(c.value);
    pair.send("[7,5,0]");
    pair.writer.reset();
    MessageStream stream(pair.reader.get());
    DecodeError end{};
    std::vector<MacosHidInputValue> values = read_all(stream, &end);
    EXPECT_EQ(values.size(), c.read ? 2u : 0u) << c.name;
    EXPECT_EQ(end, c.read ? DecodeError::EndOfInput : DecodeError::Malformed) << c.name;
  }
}

} // namespace
