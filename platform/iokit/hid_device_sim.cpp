// HID devices of the simulated registry: each device object is one connection to `zolsim hidd`,
// bound to its device; the registry pushes the device's input values on it while this object has
// the device open and no other process has seized it.
#include "platform/iokit/hid_device.h"

#include "platform/iokit/sim_registry.h"
#include "platform/system/sim_state.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace platform::iokit {

namespace {
struct Schedule {
  std::weak_ptr<cf::RunLoop> loop;
  std::string mode;
  std::shared_ptr<cf::RunLoopSource> source;
};
} // namespace

struct HidDevice::State {
  HidDevice* owner = nullptr;
  std::optional<sim::RegistryConnection> connection;
  std::uint32_t usage_page = 0;
  std::uint32_t usage = 0;
  HidValueCallback callback;
  bool is_open = false;
  bool ended = false;
  /// Kept so that a device that goes is taken off every run loop it is still scheduled on.
  std::vector<Schedule> schedules;
};

namespace {

/// "v PAGE USAGE INT"
std::optional<HidValue> parse_value_line(std::string_view line) {
  if (!sim::is_value_line(line))
    return std::nullopt;
  const char* p = line.data() + 2;
  const char* end = line.data() + line.size();
  std::uint32_t page = 0, usage = 0;
  std::int64_t integer = 0;
  auto a = std::from_chars(p, end, page);
  if (a.ec != std::errc() || a.ptr == end || *a.ptr != ' ')
    return std::nullopt;
  auto b = std::from_chars(a.ptr + 1, end, usage);
  if (b.ec != std::errc() || b.ptr == end || *b.ptr != ' ')
    return std::nullopt;
  auto c = std::from_chars(b.ptr + 1, end, integer);
  if (c.ec != std::errc() || c.ptr != end)
    return std::nullopt;
  return HidValue(HidElement(page, usage), integer);
}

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
      std::optional<HidValue> value = parse_value_line(line);
      if (value && s->callback)
        s->callback(kIOReturnSuccess, s->owner, *value);
    }
  }

private:
  std::weak_ptr<HidDevice::State> state_;
};

} // namespace


HidDevice::HidDevice(std::shared_ptr<State> state) : state_(std::move(state)) {
  state_->owner = this;
}

HidDevice::~HidDevice() {
  for (const Schedule& s : state_->schedules)
    if (auto loop = s.loop.lock())
      loop->remove_source(s.source, s.mode);
}

std::shared_ptr<HidDevice> HidDevice::create(const Service& service) {
  auto state = std::make_shared<State>();
  state->connection = sim::RegistryConnection::connect();
  if (!state->connection)
    return nullptr;
  std::optional<nlohmann::json> reply =
      state->connection->request({{"op", "device"}, {"id", service.registry_entry_id()}});
  if (!reply || !reply->value("ok", false))
    return nullptr;
  state->usage_page = reply->value("page", 0u);
  state->usage = reply->value("usage", 0u);
  return std::shared_ptr<HidDevice>(new HidDevice(std::move(state)));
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
  bool keyboard = state_->usage_page == 1 && state_->usage == 6;
  if (keyboard && !seize && !platform::sim::state_bool("inputMonitoring", true))
    return kIOReturnNotPermitted;
  std::optional<nlohmann::json> reply = state_->connection->request({{"op", "open"}, {"seize", seize}});
  if (!reply)
    return kIOReturnNoDevice;
  if (!reply->value("ok", false))
    return reply->value("error", kIOReturnError);
  state_->is_open = true;
  return kIOReturnSuccess;
}

IOReturn HidDevice::close(IOOptionBits) {
  if (!state_->is_open)
    return kIOReturnNotOpen;
  state_->is_open = false;
  // The registry handles a connection's requests in order, so nothing waits for the answer.
  return state_->connection->send({{"op", "close"}}) ? kIOReturnSuccess : kIOReturnNoDevice;
}

} // namespace platform::iokit
