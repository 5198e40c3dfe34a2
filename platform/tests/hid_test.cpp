// The HID stand-in against the simulated registry, as a process of the simulated Mac sees it.
#include "hid_definitions/lib.h"
#include "hid_registry_wire/wire.h"
#include "platform/iokit/hid_device.h"
#include "platform/iokit/notification_port.h"
#include "sim/testing/sim_root.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace cf = platform::cf;
namespace iokit = platform::iokit;
namespace page = hid_definitions::usage_page;
using hid_definitions::generic_desktop::kKeyboard;
using sim::testing::run_program;

// A simulated Mac with the registry running.
class Hid : public testing::Test {
protected:
  void SetUp() override {
    pid_ = ::fork();
    if (pid_ == 0) {
      std::string zolsim = sim::testing::built_program("zolsim");
      ::execl(zolsim.c_str(), zolsim.c_str(), "hidd", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    until([&] { return std::filesystem::exists(hid_registry_wire::socket_path()); });
  }
  void TearDown() override {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  // Waits for `done` (a failed wait fails the test rather than hanging it).
  template <class F> static void until(F done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "gave up waiting";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::string zolsim(std::vector<std::string> args) {
    args.insert(args.begin(), sim::testing::built_program("zolsim"));
    std::string out = run_program(args);
    if (!out.empty() && out.back() == '\n')
      out.pop_back();
    return out;
  }
  std::string add(std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"hid", "add"});
    return zolsim(options);
  }
  std::string add(std::uint32_t usage_page, std::uint32_t usage) {
    return add({"--page", std::to_string(usage_page), "--usage", std::to_string(usage)});
  }
  /// Posts a key down of the keyboard page's `usage`.
  std::string post(const std::string& id, const std::string& usage) {
    return zolsim({"hid", "value", id, std::to_string(page::kKeyboard), usage, "1"});
  }
  /// The line of `zolsim hid list` for the keyboard `id`.
  static std::string listed(const std::string& id, const std::string& state) {
    return id + " " + std::to_string(page::kGenericDesktop) + " " + std::to_string(kKeyboard) +
           " " + state;
  }

  static iokit::Service service(const std::string& id,
                                std::uint32_t usage_page = page::kGenericDesktop,
                                std::uint32_t usage = kKeyboard) {
    return iokit::Service(std::stoull(id), usage_page, usage);
  }

  sim::testing::SimRoot root_;
  pid_t pid_ = -1;
};

iokit::MatchingDictionary keyboards() {
  iokit::MatchingDictionary m = iokit::service_matching(iokit::kIOHIDDeviceKey);
  m.set_number(iokit::kIOHIDDeviceUsagePageKey, page::kGenericDesktop);
  m.set_number(iokit::kIOHIDDeviceUsageKey, kKeyboard);
  return m;
}

// This thread's run loop, run until what the callbacks saw reaches a count. The registry queues
// what it sends, so the test acts first and runs the loop after, all on one thread, as the
// system uses devices and ports.
struct Loop {
  cf::RunLoopRef loop = cf::RunLoop::current();
  std::vector<std::string> seen;
  std::size_t wanted = 0;

  void note(std::string what) {
    seen.push_back(std::move(what));
    if (seen.size() >= wanted)
      loop->stop();
  }
  /// Runs the loop until `count` things have been seen (or a watchdog gives up).
  void run_until(std::size_t count) {
    wanted = count;
    if (seen.size() >= wanted)
      return;
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock lock(mutex);
      if (!returned.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
        loop->stop();
    });
    loop->run();
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    returned.notify_one();
    watchdog.join();
    ASSERT_GE(seen.size(), count) << "gave up waiting";
  }
};

TEST(HidWithoutRegistry, TheMachineHasNoKeyboards) {
  sim::testing::SimRoot root;
  auto port = iokit::NotificationPort::create();
  auto iterator =
      port->add_matching_notification(iokit::kIOMatchedNotification, keyboards(), nullptr);
  ASSERT_TRUE(iterator.has_value());
  EXPECT_FALSE((*iterator)->next().has_value());
  EXPECT_EQ(iokit::HidDevice::create(
                iokit::Service((1ull << 32) + 4096, page::kGenericDesktop, kKeyboard)),
            nullptr);
}

TEST_F(Hid, SeizingIsExclusiveAndOnlyTheSeizerGetsValues) {
  std::string id = add();
  Loop thread;
  auto seizer = iokit::HidDevice::create(service(id));
  auto other = iokit::HidDevice::create(service(id));
  ASSERT_TRUE(seizer && other);
  for (auto [device, name] : {std::pair{seizer.get(), "seizer"}, std::pair{other.get(), "other"}}) {
    device->set_input_value_matching_all();
    device->register_input_value_callback(
        [&thread, name = std::string(name)](iokit::IOReturn, iokit::HidDevice*,
                                            const iokit::HidValue& v) {
          thread.note(name + " " + std::to_string(v.element().usage()));
        });
    device->schedule_with_run_loop(thread.loop, cf::kCFRunLoopCommonModes);
  }
  EXPECT_EQ(post(id, "4"), "system");
  ASSERT_EQ(seizer->open(iokit::kIOHIDOptionsTypeSeizeDevice), iokit::kIOReturnSuccess);
  EXPECT_EQ(other->open(iokit::kIOHIDOptionsTypeNone), iokit::kIOReturnExclusiveAccess);
  EXPECT_EQ(other->open(iokit::kIOHIDOptionsTypeSeizeDevice), iokit::kIOReturnExclusiveAccess);
  EXPECT_EQ(post(id, "5"), "seized " + std::to_string(::getpid()));
  EXPECT_EQ(zolsim({"hid", "list"}), listed(id, "seized " + std::to_string(::getpid())));
  thread.run_until(1);

  EXPECT_EQ(seizer->close(iokit::kIOHIDOptionsTypeSeizeDevice), iokit::kIOReturnSuccess);
  until([&] { return zolsim({"hid", "list"}) == listed(id, "free"); });
  ASSERT_EQ(other->open(iokit::kIOHIDOptionsTypeNone), iokit::kIOReturnSuccess);
  EXPECT_EQ(post(id, "6"), "opened " + std::to_string(::getpid()));
  thread.run_until(2);
  EXPECT_EQ(thread.seen, (std::vector<std::string>{"seizer 5", "other 6"}));

  // A device object that goes releases its device.
  other.reset();
  until([&] { return zolsim({"hid", "list"}) == listed(id, "free"); });
}

TEST_F(Hid, DevicesThatRefuseOpeningAndTheInputMonitoringPermission) {
  std::string no_seize = add({"--no-seize"});
  std::string no_open = add({"--no-open"});
  std::string keyboard = add();
  std::string consumer = add(page::kConsumer, 1);
  auto open = [&](const iokit::Service& service, iokit::IOOptionBits options) {
    auto device = iokit::HidDevice::create(service);
    return device ? device->open(options) : iokit::kIOReturnNoDevice;
  };
  const iokit::IOOptionBits seize = iokit::kIOHIDOptionsTypeSeizeDevice;
  const iokit::IOOptionBits listen = iokit::kIOHIDOptionsTypeNone;
  EXPECT_EQ(open(service(no_seize), seize), iokit::kIOReturnExclusiveAccess);
  EXPECT_EQ(open(service(no_seize), listen), iokit::kIOReturnSuccess);
  EXPECT_EQ(open(service(no_open), seize), iokit::kIOReturnNotPermitted);
  EXPECT_EQ(open(service(no_open), listen), iokit::kIOReturnNotPermitted);

  root_.set_state("inputMonitoring", "false");
  EXPECT_EQ(open(service(keyboard), listen), iokit::kIOReturnNotPermitted);
  EXPECT_EQ(open(service(keyboard), seize), iokit::kIOReturnSuccess);
  EXPECT_EQ(open(service(consumer, page::kConsumer, 1), listen), iokit::kIOReturnSuccess);
  root_.set_state("inputMonitoring", "true");
  EXPECT_EQ(open(service(keyboard), listen), iokit::kIOReturnSuccess);

  zolsim({"hid", "remove", keyboard});
  EXPECT_EQ(iokit::HidDevice::create(service(keyboard)), nullptr);
}

TEST_F(Hid, NotificationsTellWhichKeyboardsComeAndGo) {
  std::string present = add();
  add(page::kGenericDesktop, 2); // a mouse matches no keyboard notification
  Loop thread;
  auto port = iokit::NotificationPort::create();
  thread.loop->add_source(port->run_loop_source(), cf::kCFRunLoopCommonModes);
  auto handler = [&thread](const char* kind) {
    return [&thread, kind](iokit::ServiceIterator& it) {
      while (auto s = it.next())
        thread.note(std::string(kind) + " " + std::to_string(s->registry_entry_id()));
    };
  };
  auto matched = port->add_matching_notification(iokit::kIOMatchedNotification, keyboards(),
                                                 handler("matched"));
  auto terminated = port->add_matching_notification(iokit::kIOTerminatedNotification, keyboards(),
                                                    handler("terminated"));
  ASSERT_TRUE(matched && terminated);
  auto first = (*matched)->next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(std::to_string(first->registry_entry_id()), present);
  EXPECT_GT(first->registry_entry_id(), 1ull << 32);
  EXPECT_FALSE((*matched)->next().has_value());
  EXPECT_FALSE((*terminated)->next().has_value());

  std::string plugged = add();
  add(page::kConsumer, 1);
  zolsim({"hid", "remove", present});
  thread.run_until(2);
  EXPECT_EQ(thread.seen, (std::vector<std::string>{"matched " + plugged, "terminated " + present}));

  // A dropped iterator ends its notification.
  matched->reset();
  add();
  zolsim({"hid", "remove", plugged});
  thread.run_until(3);
  EXPECT_EQ(thread.seen, (std::vector<std::string>{"matched " + plugged, "terminated " + present,
                                                   "terminated " + plugged}));
  thread.loop->remove_source(port->run_loop_source(), cf::kCFRunLoopCommonModes);
}

} // namespace
