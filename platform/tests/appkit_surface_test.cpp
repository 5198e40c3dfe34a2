// The control surface as tests outside reach it: the socket at sim/ui/<pid>.sock while a window
// is on screen, many requests on one connection, refusals of bad input, and `zolsim ui`.
#include "appkit_fixture.h"

#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"

#include <atomic>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace appkit_test;
using namespace std::chrono_literals;

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

class Surface : public AppKitTest {
protected:
  /// Runs `zolsim ui ARGS...` while the loop serves it; its output and exit status.
  std::pair<std::string, int> zolsim(std::vector<std::string> args) {
    args.insert(args.begin(), {sim::testing::built_program("zolsim"), "ui"});
    auto done = std::async(std::launch::async, [args] {
      int status = -1;
      std::string out = sim::testing::run_program(args, &status);
      return std::pair(out, status);
    });
    loop->pump_until([&] { return done.wait_for(0s) == std::future_status::ready; }, 20s);
    return done.get();
  }

  /// A connection to the window's socket.
  platform::UniqueFd connect() {
    auto address = platform::unix_address(ak::ui_socket_path(::getpid()));
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_TRUE(address && fd && ::connect(fd.get(), address->get(), address->length) == 0);
    return fd;
  }

  /// Sends `bytes` and turns the loop until `lines` answer lines have come back.
  std::vector<std::string> exchange(int fd, std::string_view bytes, std::size_t lines) {
    // Sent a part at a time between turns of the loop, which reads the other end.
    std::string got;
    loop->pump_until(
        [&] {
          ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          if (sent > 0)
            bytes.remove_prefix(static_cast<std::size_t>(sent));
          char buffer[4096];
          ssize_t n;
          while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            got.append(buffer, static_cast<std::size_t>(n));
          return static_cast<std::size_t>(std::count(got.begin(), got.end(), '\n')) >= lines ||
                 n == 0;
        },
        10s);
    std::vector<std::string> out;
    for (std::size_t start = 0, end; (end = got.find('\n', start)) != std::string::npos;
         start = end + 1)
      out.push_back(got.substr(start, end - start));
    return out;
  }
};

TEST_F(Surface, ServedWhileAWindowIsOnScreenAndGoneWithTheLastOne) {
  std::string path = root.at("/sim/ui/" + std::to_string(::getpid()) + ".sock");
  EXPECT_EQ(ak::ui_socket_path(::getpid()), path);
  EXPECT_TRUE(exists(path));
  auto second = make_window();
  second->make_key_and_order_front();
  second->close();
  EXPECT_TRUE(exists(path)); // the first window is still up
  window->close();
  EXPECT_FALSE(exists(path));
  window->make_key_and_order_front();
  EXPECT_TRUE(exists(path));
}

TEST_F(Surface, OneConnectionCarriesManyRequestsAndRefusesBadOnesWithoutEnding) {
  auto fd = connect();
  auto answers = exchange(fd.get(),
                          "{\"command\":\"key\",\"name\":\"Down\"}\n"
                          "not json\n"
                          "[1,2]\n"
                          "{\"command\":\"key\",\"name\":\"PageDown\"}\n"
                          "{\"command\":\"fly\"}\n"
                          "\n"
                          "{\"command\":\"key\",\"name\":\"Down\"}\n",
                          6);
  EXPECT_EQ(answers, (std::vector<std::string>{
                         R"({"ok":true})",
                         R"({"ok":false,"error":"a request is one JSON object a line"})",
                         R"({"ok":false,"error":"a request is a JSON object"})",
                         R"({"ok":false,"error":"there is no key PageDown"})",
                         R"({"ok":false,"error":"there is no command fly"})",
                         R"({"ok":true})",
                     }));
  EXPECT_EQ(table->selected_row(), 1); // the two presses of Down, in order
  // A line without end longer than 1 MiB is refused and the connection closed.
  std::string huge(1 << 21, 'x');
  answers = exchange(fd.get(), huge, 1);
  EXPECT_EQ(answers, (std::vector<std::string>{
                         R"({"ok":false,"error":"a request line is longer than 1 MiB"})"}));
  // The window serves others on.
  auto other = connect();
  EXPECT_EQ(exchange(other.get(), "{\"command\":\"minimize\"}\n", 1),
            (std::vector<std::string>{R"({"ok":true})"}));
}

TEST_F(Surface, ZolsimUiActsOnTheWindowInTheIssuesForms) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"click", "0", "2"}, 0},
      {{"key", "Down", "--shift"}, 0},
      {{"key", "C", "--cmd", "--code", "8", "--chars", "\xD1\x81"}, 0},
      {{"click", "Left", "1", "--right"}, 0},
      {{"menu", "Open"}, 0},
      {{"menu", "--dismiss"}, 1}, // no menu is open now
      {{"press", "Close"}, 0},
      {{"resize", "700", "500"}, 0},
      {{"key", "Nope"}, 1},
      {{"click", "0"}, 2},
      {{"fly"}, 2},
      {{"type", "\xFF"}, 2}, // not UTF-8: refused, not sent
      {{"key", "A", "--chars", "a\xC3"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    EXPECT_EQ(zolsim(c.args).second, c.status);
  }
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"menu Open", "pressed Close", "resize 700x500"}));
  EXPECT_EQ(selection(), (std::vector<ak::NSUInteger>{2, 3}));

  auto [out, status] = zolsim({"tree"});
  ASSERT_EQ(status, 0);
  auto tree = nlohmann::ordered_json::parse(out);
  EXPECT_EQ(tree, ak::ui_tree(*window));
  EXPECT_EQ(out.substr(0, 35), R"({"role":"AXWindow","label":"Test wi)");
  EXPECT_EQ(zolsim({"--pid", std::to_string(::getpid()), "minimize"}).second, 0);
  EXPECT_TRUE(window->is_miniaturized());
  EXPECT_EQ(zolsim({"--pid", "999999999", "tree"}).second, 1);
}

TEST_F(Surface, ARequestThatClosesTheLastWindowIsStillAnswered) {
  recorder->may_close = true;
  auto fd = connect();
  EXPECT_EQ(exchange(fd.get(), "{\"command\":\"close-button\"}\n{\"command\":\"tree\"}\n", 2),
            (std::vector<std::string>{R"({"ok":true})"})); // the connection ends after it
  EXPECT_FALSE(window->is_visible());
  EXPECT_FALSE(exists(ak::ui_socket_path(::getpid())));
}

TEST_F(Surface, ZolsimUiTypesIntoTheFocusedField) {
  window->make_first_responder(field.get());
  field->current_editor()->set_selected_range({0, 5});
  EXPECT_EQ(zolsim({"type", "report"}).second, 0);
  EXPECT_EQ(field->string_value(), "report.txt");
}

TEST_F(Surface, ThePictureShowsTheWindowAsSvgAndPng) {
  recorder->rows = {"selected & shown"};
  table->reload_data();
  table->select_row_indexes(ak::NSIndexSet(0), false);
  std::string svg = root.at("/window.svg");
  ASSERT_EQ(zolsim({"picture", svg}).second, 0);
  std::string text = root.read_file("/window.svg");
  EXPECT_EQ(text.substr(0, 4), "<svg");
  EXPECT_NE(text.find("Test window"), std::string::npos);
  EXPECT_NE(text.find("selected &amp; shown"), std::string::npos);
  EXPECT_NE(text.find("#2f7ff0"), std::string::npos); // the focused list's selection
  if (!exists("/usr/bin/rsvg-convert"))
    GTEST_SKIP() << "rsvg-convert is not installed";
  ASSERT_EQ(zolsim({"picture", root.at("/window.png")}).second, 0);
  EXPECT_EQ(root.read_file("/window.png").substr(0, 4), "\x89PNG");
  EXPECT_EQ(zolsim({"picture", root.at("/window.gif")}).second, 2);
}

TEST_F(Surface, WithoutAWindowZolsimUiFindsNothingToTalkTo) {
  window->close();
  auto [out, status] = zolsim({"tree"});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "");
}

} // namespace
