#include "permission_probe.h"

#include "hid_definitions/lib.h"
#include "platform/corefoundation/run_loop.h"
#include "platform/iokit/hid_device.h"
#include "platform/iokit/notification_port.h"
#include "platform/system/fatal.h"

#include <optional>
#include <vector>

namespace keycatch {

namespace {

namespace cf = platform::cf;
namespace iokit = platform::iokit;

iokit::MatchingDictionary keyboard_matching() {
  iokit::MatchingDictionary matching = iokit::service_matching(iokit::kIOHIDDeviceKey);
  matching.set_number(iokit::kIOHIDDeviceUsagePageKey,
                      hid_definitions::usage_page::kGenericDesktop);
  matching.set_number(iokit::kIOHIDDeviceUsageKey, hid_definitions::generic_desktop::kKeyboard);
  return matching;
}

/// The first service whose device opens (without seizing) answers true; it is closed at once.
bool on_probe_matched(iokit::ServiceIterator& services) {
  while (std::optional<iokit::Service> service = services.next()) {
    std::shared_ptr<iokit::HidDevice> device = iokit::HidDevice::create(*service);
    if (!device)
      continue;
    if (device->open(iokit::kIOHIDOptionsTypeNone) == iokit::kIOReturnSuccess) {
      device->close(iokit::kIOHIDOptionsTypeNone);
      return true; // the services left are released untried
    }
  }
  return false;
}

} // namespace

bool permission_probe() {
  cf::RunLoopRef loop = cf::RunLoop::current();
  std::unique_ptr<iokit::NotificationPort> port = iokit::NotificationPort::create();
  if (!port)
    platform::fatal("keycatch: cannot create a notification port");
  std::shared_ptr<cf::RunLoopSource> source = port->run_loop_source();
  loop->add_source(source, cf::kCFRunLoopCommonModes);
  // The probe answers from the keyboards present now; it never waits for one plugged in later.
  auto iterator =
      port->add_matching_notification(iokit::kIOMatchedNotification, keyboard_matching(), nullptr);
  bool allowed = iterator.has_value() && on_probe_matched(**iterator);
  loop->remove_source(source, cf::kCFRunLoopCommonModes);
  port.reset();
  return allowed;
}

} // namespace keycatch
