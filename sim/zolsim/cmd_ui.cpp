// `zolsim ui`: acts on the window of a process as a person at the screen and an accessibility
// client would, through the control surface the process serves at sim/ui/<pid>.sock.
#include "cmd_ui_picture.h"
#include "command.h"

#include "platform/appkit/control_surface.h"
#include "platform/foundation/text.h"
#include "platform/system/spawn.h"
#include "platform/system/unique_fd.h"
#include "platform/system/unix_address.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace zolsim {
namespace {

using json = nlohmann::ordered_json;

constexpr std::string_view kHelp =
    "usage: zolsim ui [--pid PID] tree\n"
    "       zolsim ui [--pid PID] key NAME [--ctrl] [--option] [--shift] [--cmd] [--code N]\n"
    "                                      [--chars TEXT]\n"
    "       zolsim ui [--pid PID] click PANE ROW [--double] [--right] [--shift] [--cmd]\n"
    "       zolsim ui [--pid PID] menu LABEL\n"
    "       zolsim ui [--pid PID] menu --dismiss\n"
    "       zolsim ui [--pid PID] press LABEL\n"
    "       zolsim ui [--pid PID] type TEXT\n"
    "       zolsim ui [--pid PID] resize W H\n"
    "       zolsim ui [--pid PID] close-button\n"
    "       zolsim ui [--pid PID] minimize\n"
    "       zolsim ui [--pid PID] picture FILE.svg|FILE.png\n"
    "\n"
    "Acts on the front window of the process serving $ZOL_SIM_ROOT/sim/ui/<pid>.sock (each\n"
    "process with an open window serves one): the only such process, or PID.\n"
    "  tree          prints the window's accessibility tree as one JSON document: the window\n"
    "                {\"role\":\"AXWindow\",\"title\",\"frame\":[x,y,w,h] (its content on the\n"
    "                screen),\"key\",\"active\",\"miniaturized\",\"sheet\" (message, detail, "
    "style,\n"
    "                buttons with their key equivalents, or null),\"keyEquivalents\" (the label\n"
    "                of the button holding Escape and of the one holding Return, or null),\n"
    "                \"menu\" (the open context menu's items, or null),\"children\"}; each view\n"
    "                {\"role\",\"label\",\"value\",\"frame\" (in its superview, origin "
    "bottom-left),\n"
    "                \"hidden\",\"focused\",\"children\"} in subview order; a table also with\n"
    "                \"rows\", \"selected\" and \"selectedRow\", a text field with \"selection\"\n"
    "                ([start,length] in UTF-16 units while it is edited, else null), a button\n"
    "                with \"title\" and \"keyEquivalent\", a scroll view with \"visible\" (the\n"
    "                part of its table shown: row y = 20 x row, downward).\n"
    "  key           one key press to the key window (a sheet when one is attached), in the\n"
    "                window system's order: key equivalents of the window's buttons, the main\n"
    "                menu (Quit Cmd+Q, Hide Cmd+H, Hide Others Option+Cmd+H, Minimize Cmd+M,\n"
    "                Minimize All Option+Cmd+M: logged as {\"api\":\"mainMenu\",\"item\":...}, "
    "never\n"
    "                quitting), then the focused view. NAME: A-Z, 0-9, Return, Enter, Escape,\n"
    "                Backspace, Delete (forward delete), Up, Down, Left, Right, Tab, F2 (key\n"
    "                codes and characters of a US keyboard); --code N and --chars TEXT give\n"
    "                another key code or other characters ignoring modifiers (another layout).\n"
    "                An open context menu takes the keys: Escape closes it, an item's key\n"
    "                equivalent chooses that item.\n"
    "  click         clicks row ROW (from 0; past the last row: the empty space below) of list\n"
    "                PANE (its place among the window's lists, from 0, or its label), scrolling\n"
    "                it into view first; --double clicks twice, --right opens its context menu,\n"
    "                --shift and --cmd extend the selection.\n"
    "  menu          chooses the item LABEL of the open context menu; --dismiss closes it.\n"
    "  press         presses the shown button titled or labelled LABEL (a sheet's, when one\n"
    "                is attached).\n"
    "  type          types TEXT into the focused text field, replacing its selected range.\n"
    "  resize        sets the window's content size (no smaller than its minimum).\n"
    "  close-button  the title bar's close button (the window's delegate may keep it open).\n"
    "  minimize      the title bar's minimize button.\n"
    "  picture       writes a picture of the window drawn from the tree: SVG, or PNG through\n"
    "                rsvg-convert, with the focus ring and the selection shown.\n"
    "\n"
    "Prints nothing but the tree on success and exits 0; a refusal prints \"zolsim ui: WHY\"\n"
    "and exits 1.\n"
    "\n"
    "The socket speaks one JSON object a line each way, any number of requests on one\n"
    "connection: {\"command\":\"tree\"|\"key\"|\"click\"|\"menu\"|\"press\"|\"type\"|\"resize\"|\n"
    "\"close-button\"|\"minimize\", ...} with the members \"name\", \"ctrl\", \"option\", "
    "\"shift\",\n"
    "\"cmd\", \"code\", \"chars\" (key), \"pane\", \"row\", \"double\", \"right\" (click), "
    "\"label\",\n"
    "\"dismiss\" (menu), \"label\" (press), \"text\" (type), \"width\", \"height\" (resize); the\n"
    "answer is {\"ok\":true} ({\"ok\":true,\"tree\":...} for tree) or "
    "{\"ok\":false,\"error\":...}.\n"
    "The events an action causes are on the process's run loop before the answer is sent.\n";

int refuse(const std::string& why) {
  std::fprintf(stderr, "zolsim ui: %s\n", why.c_str());
  return 1;
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

/// The socket to talk to: that of `pid`, or the only one of a live process.
std::optional<std::string> socket_path(std::optional<pid_t> pid, std::string& why) {
  std::string folder = platform::appkit::ui_socket_folder();
  if (folder.empty()) {
    why = "ZOL_SIM_ROOT is not set";
    return std::nullopt;
  }
  if (pid) {
    std::string path = platform::appkit::ui_socket_path(*pid);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !alive(*pid)) {
      why = "process " + std::to_string(*pid) + " has no window open";
      return std::nullopt;
    }
    return path;
  }
  std::vector<pid_t> found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      if (!name.ends_with(".sock"))
        continue;
      name.remove_suffix(5);
      std::optional<pid_t> p = parse_number<pid_t>(name);
      if (p && *p > 0 && alive(*p))
        found.push_back(*p);
    }
    ::closedir(dir);
  }
  if (found.empty()) {
    why = "no process has a window open";
    return std::nullopt;
  }
  if (found.size() > 1) {
    why = "several processes have a window open:";
    for (pid_t p : found)
      why += " " + std::to_string(p);
    why += "; choose one with --pid";
    return std::nullopt;
  }
  return platform::appkit::ui_socket_path(found[0]);
}

/// Sends one request and reads its answer.
std::optional<json> exchange(const std::string& path, const json& request, std::string& why) {
  auto address = platform::unix_address(path);
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!address || !fd || ::connect(fd.get(), address->get(), address->length) != 0) {
    why = "cannot reach the window at " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // A window whose process is stuck must not hang the caller for ever.
  timeval limit{.tv_sec = 30, .tv_usec = 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string line = request.dump() + "\n";
  if (::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(line.size())) {
    why = "the window went away";
    return std::nullopt;
  }
  std::string answer;
  char buffer[65536];
  while (answer.find('\n') == std::string::npos) {
    ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      why = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)
                ? "the window did not answer within 30 seconds"
                : "the window closed before it answered";
      return std::nullopt;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  json reply = json::parse(answer.substr(0, answer.find('\n')), nullptr, false);
  if (!reply.is_object()) {
    why = "the window answered something that is not JSON";
    return std::nullopt;
  }
  return reply;
}

/// The request for the verb and its words; none with `why` for a usage fault.
std::optional<json> request_of(std::vector<std::string_view> words, std::string& why) {
  // The request is JSON text, which holds only UTF-8.
  for (std::string_view w : words)
    if (!platform::foundation::is_valid_utf8(w)) {
      why = "the arguments must be UTF-8 text";
      return std::nullopt;
    }
  std::string_view verb = words[0];
  words.erase(words.begin());
  // Options of key and click, and --dismiss of menu; the rest are positional.
  std::vector<std::string_view> positional;
  json request = {{"command", verb}};
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view w = words[i];
    bool key_or_click = verb == "key" || verb == "click";
    if (key_or_click && (w == "--ctrl" || w == "--option" || w == "--shift" || w == "--cmd")) {
      request[std::string(w.substr(2))] = true;
    } else if (verb == "click" && (w == "--double" || w == "--right")) {
      request[std::string(w.substr(2))] = true;
    } else if (verb == "key" && w == "--code" && i + 1 < words.size()) {
      std::optional<int> code = parse_number<int>(words[++i]);
      if (!code || *code < 0 || *code > 0xFFFF) {
        why = "--code takes a key code from 0 to 65535";
        return std::nullopt;
      }
      request["code"] = *code;
    } else if (verb == "key" && w == "--chars" && i + 1 < words.size()) {
      request["chars"] = std::string(words[++i]);
    } else if (verb == "menu" && w == "--dismiss") {
      request["dismiss"] = true;
    } else if (w.starts_with("--") && verb != "type" && verb != "press" && verb != "menu") {
      why = "unknown option " + std::string(w);
      return std::nullopt;
    } else {
      positional.push_back(w);
    }
  }
  auto wants = [&](std::size_t n, const char* what) {
    if (positional.size() == n)
      return true;
    why = std::string(verb) + " takes " + what;
    return false;
  };
  if (verb == "tree" || verb == "close-button" || verb == "minimize") {
    if (!wants(0, "no arguments"))
      return std::nullopt;
  } else if (verb == "key") {
    if (!wants(1, "a key NAME"))
      return std::nullopt;
    request["name"] = std::string(positional[0]);
  } else if (verb == "click") {
    if (!wants(2, "PANE and ROW"))
      return std::nullopt;
    std::optional<std::int64_t> row = parse_number<std::int64_t>(positional[1]);
    if (!row || *row < 0) {
      why = "ROW is a row number from 0";
      return std::nullopt;
    }
    request["pane"] = std::string(positional[0]);
    request["row"] = *row;
  } else if (verb == "menu") {
    if (request.contains("dismiss") ? !wants(0, "LABEL or --dismiss")
                                    : !wants(1, "LABEL or --dismiss"))
      return std::nullopt;
    if (!positional.empty())
      request["label"] = std::string(positional[0]);
  } else if (verb == "press" || verb == "type") {
    if (!wants(1, verb == "press" ? "a button's LABEL" : "a TEXT"))
      return std::nullopt;
    request[verb == "press" ? "label" : "text"] = std::string(positional[0]);
  } else if (verb == "resize") {
    if (!wants(2, "W and H"))
      return std::nullopt;
    std::optional<double> w = parse_number<double>(positional[0]);
    std::optional<double> h = parse_number<double>(positional[1]);
    if (!w || !h) {
      why = "W and H are numbers of points";
      return std::nullopt;
    }
    request["width"] = *w;
    request["height"] = *h;
  } else {
    why = "unknown verb " + std::string(verb);
    return std::nullopt;
  }
  return request;
}

int write_picture(const json& tree, const std::string& file) {
  std::string svg = svg_of_window(tree);
  bool png = file.ends_with(".png");
  if (!png && !file.ends_with(".svg"))
    return usage_error("ui", "picture writes FILE.svg or FILE.png");
  std::string target = png ? file + ".svg.tmp" : file;
  {
    std::ofstream out(target, std::ios::trunc | std::ios::binary);
    out << svg;
    if (!out)
      return refuse("cannot write " + target);
  }
  if (!png)
    return 0;
  std::vector<std::string> argv = {"rsvg-convert", "--format=png", "-o", file, target};
  auto child = platform::spawn_program("/usr/bin/rsvg-convert", argv);
  bool converted = child && platform::wait_exited_successfully(*child);
  ::unlink(target.c_str());
  if (!converted)
    return refuse("rsvg-convert could not make " + file + " (is librsvg2-bin installed?)");
  return 0;
}

int run(std::span<char* const> args) {
  std::optional<pid_t> pid;
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--pid" && i + 1 < args.size()) {
      std::optional<pid_t> p = parse_number<pid_t>(args[++i]);
      if (!p || *p <= 0)
        return usage_error("ui", "--pid takes a process ID");
      pid = *p;
    } else {
      words.push_back(a);
    }
  }
  if (words.empty())
    return usage_error("ui", "missing verb");
  std::string why;
  std::string picture;
  std::optional<json> request;
  if (words[0] == "picture") {
    if (words.size() != 2)
      return usage_error("ui", "picture takes FILE.svg or FILE.png");
    picture = words[1];
    request = json{{"command", "tree"}};
  } else if (!(request = request_of(words, why))) {
    return usage_error("ui", why);
  }
  auto path = socket_path(pid, why);
  if (!path)
    return refuse(why);
  auto reply = exchange(*path, *request, why);
  if (!reply)
    return refuse(why);
  if (!reply->value("ok", false))
    return refuse(reply->value("error", std::string("refused")));
  if (!picture.empty())
    return write_picture(reply->at("tree"), picture);
  if (words[0] == "tree")
    std::printf("%s\n", reply->at("tree").dump().c_str());
  return 0;
}

const CommandRegistration registration{
    {"ui", "acts on a process's window as a person would, and looks at it", kHelp, run}};

} // namespace
} // namespace zolsim
