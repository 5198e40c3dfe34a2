// HID devices of the simulated registry: each device object is one connection to `zolsim hidd`,
// bound to its device; the registry pushes the device's input values on it while this object has
// the device open and no other process has seized it.
#include "platform/iokit/hid_device.h"

#include "hid_definitions/lib.h"
#include "hid_registry_wire/registry_connection.h"
#include "hid_registry_wire/wire.h"
#include "platform/system/sim_state.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform::iokit {

namespace wire = hid_registry_wire;

namespace {
struct Schedule {
  std::weak_ptr<cf::RunLoop> loop;
  std::string mode;
  std::shared_ptr<cf::RunLoopSource> source;
};
} // namespace

struct HidDevice::State {
  HidDevice* owner = nullptr;
  std::optional<wire::RegistryConnection> connection;
  std::uint32_t usage_page = 0;
  std::uint32_t usage = 0;
  HidValueCallback callback;
  bool is_open = false;
  bool ended = false;
  /// Kept so that a device that goes is taken off every run loop it is still scheduled on.
  std::vector<Schedule> schedules;
};

namespace {

class DeviceSource : public cf::RunLoopSource {
public:
  explicit DeviceSource(std::weak_ptr<HidDevice::State> state) : state_(std::move(state)) {}

  void descriptors(std::vector<int>& out) override {
    if (auto s = state_.lock(); s && !s->ended)
      out.push_back(s->connection->fd());
  }
  bool ready() override {
    auto s = state_.lock();
    return s && s->connection->has_events();
  }
  void perform() override {
    auto s = state_.lock();
    if (!s || s->ended)
      return;
    std::vector<std::string> events;
    s->ended = !s->connection->take_events(events);
    for (const auto& line : events) {
      std::optional<HidValue> value = wire::parse_value_line(line);
      if (value && s->callback)
        s->callback(kIOReturnSuccess, s->owner, *value);
    }
  }

private:
  std::weak_ptr<HidDevice::State> state_;
};

} // namespace

HidDevice::HidDevice(Passkey, std::shared_ptr<State> state) : state_(std::move(state)) {
  state_->owner = this;
}

HidDevice::~HidDevice() {
  for (const Schedule& s : state_->schedules)
    if (auto loop = s.loop.lock())
      loop->remove_source(s.source, s.mode);
}

std::shared_ptr<HidDevice> HidDevice::create(const Service& service) {
  auto state = std::make_shared<State>();
  state->connection = wire::RegistryConnection::connect();
  if (!state->connection)
    return nullptr;
  std::optional<nlohmann::json> reply =
      state->connection->request(wire::device_request(service.registry_entry_id()));
  if (!reply || !wire::succeeded(*reply))
    return nullptr;
  state->usage_page = reply->value(wire::key::kPage, 0u);
  state->usage = reply->value(wire::key::kUsage, 0u);
  return std::make_shared<HidDevice>(Passkey{}, std::move(state));
}

void HidDevice::set_input_value_matching_all() {
  // The simulated devices know one matching only: every input value.
}

void HidDevice::register_input_value_callback(HidValueCallback callback) {
  state_->callback = std::move(callback);
}

void HidDevice::schedule_with_run_loop(const cf::RunLoopRef& loop, std::string_view mode) {
  auto source = std::make_shared<DeviceSource>(state_);
  state_->schedules.push_back(Schedule{loop, std::string(mode), source});
  loop->add_source(source, mode);
}

void HidDevice::unschedule_from_run_loop(const cf::RunLoopRef& loop, std::string_view mode) {
  std::erase_if(state_->schedules, [&](const Schedule& s) {
    if (s.loop.lock() != loop || s.mode != mode)
      return false;
    loop->remove_source(s.source, s.mode);
    return true;
  });
}

IOReturn HidDevice::open(IOOptionBits options) {
  bool seize = (options & kIOHIDOptionsTypeSeizeDevice) != 0;
  // Listening to a keyboard is what the Input Monitoring permission governs; the root daemon's
  // seize is not subject to the application's permission.
  bool keyboard = state_->usage_page == hid_definitions::usage_page::kGenericDesktop &&
                  state_->usage == hid_definitions::generic_desktop::kKeyboard;
  if (keyboard && !seize && !platform::sim::state_bool("inputMonitoring", true))
    return kIOReturnNotPermitted;
  std::optional<nlohmann::json> reply = state_->connection->request(wire::open_request(seize));
  if (!reply)
    return kIOReturnNoDevice;
  if (!wire::succeeded(*reply))
    return reply->value(wire::key::kError, kIOReturnError);
  state_->is_open = true;
  return kIOReturnSuccess;
}

IOReturn HidDevice::close(IOOptionBits) {
  if (!state_->is_open)
    return kIOReturnNotOpen;
  state_->is_open = false;
  // The registry handles a connection's requests in order, so nothing waits for the answer.
  return state_->connection->send(wire::close_request()) ? kIOReturnSuccess : kIOReturnNoDevice;
}

} // namespace platform::iokit
