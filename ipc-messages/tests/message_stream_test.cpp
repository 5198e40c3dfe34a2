#include "internal_ipc/message_stream.h"

#include "platform/system/unique_fd.h"
#include "sim/testing/case_name.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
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
  explicit SocketPair(int type = SOCK_STREAM) {
    int fds[2];
    if (::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, fds) != 0)
      ADD_FAILURE() << "socketpair";
    reader.reset(fds[0]);
    writer.reset(fds[1]);
    timeval tv{5, 0};
    ::setsockopt(reader.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  void send(std::string_view bytes) const {
    ASSERT_EQ(::write(writer.get(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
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
  EXPECT_EQ(values,
            (std::vector<MacosHidInputValue>{{7, 4, 1}, {7, 4, 0}, {12, 233, 1}, {255, 5, -1}}));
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

// The most memory this process has held at once, in bytes.
std::size_t peak_resident_bytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// Values far larger than any message: each must end the stream as malformed after the reader has
// taken in little more than the bound, while the writer still has most of its bytes to send, and
// without the reader ever holding much of what it took in.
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
    std::size_t n =
        static_cast<std::size_t>(::write(pair.writer.get(), c.head.data(), c.head.size()));
    while (n < kOffered) {
      ssize_t w = ::send(pair.writer.get(), chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (w <= 0)
        break; // the reader has closed
      n += static_cast<std::size_t>(w);
      sent = n;
    }
  });
  {
    const std::size_t peak_before = peak_resident_bytes();
    MessageStream stream(pair.reader.get());
    auto value = stream.next_hid_input_value();
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error(), DecodeError::Malformed);
    // What the reader took in: its bound, one read ahead and what the socket holds.
    EXPECT_LT(sent.load(), std::size_t{4 * 1024 * 1024});
    EXPECT_LT(peak_resident_bytes() - peak_before, std::size_t{4 * 1024 * 1024});
  }
  pair.reader.reset();
  writer.join();
}

INSTANTIATE_TEST_SUITE_P(
    Oversized, MessageStreamBound,
    testing::Values(OversizedValue{"DigitsWithoutEnd", R"({"usage_page":)", '7'},
                    OversizedValue{"UnknownStringWithoutEnd", R"({"usage_page":7,"x":")", 'a'},
                    OversizedValue{"MemberNameWithoutEnd", R"({")", 'a'},
                    OversizedValue{"WhitespaceWithoutEnd", R"({"usage_page":7,)", ' '},
                    OversizedValue{"NestingWithoutEnd", R"({"x":)", '['}),
    sim::testing::CaseName());

// How the bytes reach the reader: as a stream, or one byte per read (a socket of records hands over
// one record per read), so that every place in a value falls at the end of a read.
enum class Delivery { Stream, ByteByByte };

// The values read from `bytes`, written by a thread of their own, as `delivery` says.
std::vector<MacosHidInputValue> read_delivered(const std::string& bytes, Delivery delivery,
                                               DecodeError* end) {
  SocketPair pair(delivery == Delivery::Stream ? SOCK_STREAM : SOCK_SEQPACKET);
  std::thread writer([&] {
    const std::size_t piece = delivery == Delivery::Stream ? bytes.size() : 1;
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t n = ::send(pair.writer.get(), bytes.data() + at, std::min(piece, bytes.size() - at),
                         MSG_NOSIGNAL);
      if (n <= 0)
        break; // the reader has closed
      at += static_cast<std::size_t>(n);
    }
    pair.writer.reset();
  });
  std::vector<MacosHidInputValue> values;
  {
    MessageStream stream(pair.reader.get());
    values = read_all(stream, end);
  }
  pair.reader.reset();
  writer.join();
  return values;
}

// At the bounds, and just past them, inside one value that is otherwise a message.
TEST(MessageStream, ReadsValuesUpToTheBoundsAndEndsJustPastThem) {
  using internal_ipc::MessageReadBuf;
  const std::string digits(MessageReadBuf::kMaxNumberDigits, '1');
  const std::string text(MessageReadBuf::kMaxStringBytes, 'a');
  const std::string members = R"({"usage_page":7,"usage":4,"int_value":1)";
  const std::string padding(MessageReadBuf::kMaxValueBytes - members.size() - 1, ' ');
  struct Case {
    const char* name;
    std::string value;
    bool read;
  } cases[] = {
      {"the widest numbers",
       R"({"usage_page":4294967295,"usage":0,"int_value":-9223372036854775808})", true},
      {"an unknown number of 20 digits",
       R"({"x":)" + digits + R"(,"usage_page":7,"usage":4,"int_value":1})", true},
      {"an unknown number of 21 digits",
       R"({"x":1)" + digits + R"(,"usage_page":7,"usage":4,"int_value":1})", false},
      {"an unknown string at the bound",
       R"({"x":")" + text + R"(","usage_page":7,"usage":4,"int_value":1})", true},
      {"an unknown string past the bound",
       R"({"x":"a)" + text + R"(","usage_page":7,"usage":4,"int_value":1})", false},
      {"escapes in a string",
       R"({"x":"\"\\)" + text.substr(4) + R"(","usage_page":7,"usage":4,"int_value":1})", true},
      {"an escape past the bound",
       R"({"x":")" + text + R"(\\","usage_page":7,"usage":4,"int_value":1})", false},
      {"brackets inside strings",
       R"({"x":"\"}","y":{"]}":["[\"]",[]]},"usage_page":7,"usage":4,"int_value":1})", true},
      {"a whole value at the bound", members + padding + "}", true},
      {"a whole value past the bound", members + padding + " }", false},
  };
  for (Delivery delivery : {Delivery::Stream, Delivery::ByteByByte}) {
    for (const Case& c : cases) {
      const char* how = delivery == Delivery::Stream ? "as a stream" : "byte by byte";
      DecodeError end{};
      std::vector<MacosHidInputValue> values = read_delivered(c.value + "[7,5,0]", delivery, &end);
      EXPECT_EQ(values.size(), c.read ? 2u : 0u) << c.name << ", " << how;
      EXPECT_EQ(end, c.read ? DecodeError::EndOfInput : DecodeError::Malformed)
          << c.name << ", " << how;
    }
  }
}

} // namespace
