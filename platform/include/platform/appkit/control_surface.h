// The control surface of the headless window system: how a test acts on a window as a person and
// an accessibility client would, and looks at it.
//
// While the application has a window on screen it serves the front window at
// $ZOL_SIM_ROOT/sim/ui/<pid>.sock, on its main run loop. The protocol is one JSON object a line
// each way: a request {"command":NAME,...} gets one answer {"ok":true,...} or
// {"ok":false,"error":TEXT}, in order; a connection may carry any number of requests. The
// commands (`zolsim help ui` shows the same):
//   {"command":"tree"}                               -> {"ok":true,"tree":TREE}
//   {"command":"key","name":"A","ctrl":B,"option":B,"shift":B,"cmd":B,"code":N,"chars":TEXT}
//   {"command":"click","pane":"0"|LABEL,"row":N,"double":B,"right":B,"shift":B,"cmd":B}
//   {"command":"menu","label":TEXT} / {"command":"menu","dismiss":true}
//   {"command":"press","label":TEXT}
//   {"command":"type","text":TEXT}
//   {"command":"resize","width":W,"height":H}
//   {"command":"close-button"} / {"command":"minimize"}
// Optional members may be left out. Events the actions cause reach the application on the run
// loop before the answer is written.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <sys/types.h>

namespace platform::appkit {

class NSApplication;
class NSWindow;

/// The socket of the process `pid`'s window: "$ZOL_SIM_ROOT/sim/ui/<pid>.sock"; empty without a
/// simulation root.
std::string ui_socket_path(pid_t pid);
/// The folder of those sockets.
std::string ui_socket_folder();

/// The accessibility tree of `window` as the control surface gives it: the window
/// {"role":"AXWindow","label","title","value":null,"frame":[x,y,w,h],"hidden","focused",
/// "key","active","miniaturized","sheet","keyEquivalents","menu","children"}, and each
/// view {"role","label","value","frame","hidden","focused","children"} in subview order, a table
/// also with "rows", "selected" and "selectedRow", a text field with "selection", a scroll view
/// with "visible" (the document's part shown, flipped).
nlohmann::ordered_json ui_tree(NSWindow& window);

/// Carries out one request on the application's front window and answers it. Answers keep
/// their keys in the order written above.
nlohmann::ordered_json handle_ui_request(NSApplication& app, const nlohmann::json& request);

/// The server: a listening socket and its connections, sources on the application's main run
/// loop. Started when the application's first window goes on screen and stopped (the socket
/// file removed) when the last one leaves; NSApplication does both.
class ControlSurface {
public:
  /// Binds the socket and starts serving; none (with the failure printed to standard error)
  /// when the socket cannot be made: the windows work on without it.
  static std::unique_ptr<ControlSurface> start(NSApplication& app);
  virtual ~ControlSurface() = default;
  /// The socket's path.
  virtual const std::string& path() const = 0;
};

} // namespace platform::appkit
