// The HID stand-in against the simulated registry, as a process of the simulated Mac sees it.
#include "platform/iokit/hid_device.h"
#include "platform/iokit/notification_port.h"
#include "sim/testing/sim_root.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <atomic>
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
    until([&] { return std::filesystem::exists(root_.at("/sim/hid.sock")); });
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
  std::string post(const std::string& id, const std::string& usage) {
    return zolsim({"hid", "value", id, "7", usage, "1"});
  }

  static iokit::Service service(const std::string& id, std::uint32_t page = 1, std::uint32_t usage = 6) {
    return iokit::Service(std::stoull(id), page, usage);
  }

  sim::testing::SimRoot root_;
  pid_t pid_ = -1;
};

iokit::MatchingDictionary keyboards() {
  iokit::MatchingDictionary m = iokit::service_matching("IOHIDDevice");
  m.set_number(iokit::kIOHIDDeviceUsagePageKey, 1);
  m.set_number(iokit::kIOHIDDeviceUsageKey, 6);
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
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
      for (int i = 0; i < 1000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      loop->stop();
    });
    loop->run();
    done = true;
    watchdog.join();
    // The watchdog stops the loop as it ends; that stop is used up here.
    loop->stop();
    loop->run();
    ASSERT_GE(seen.size(), count) << "gave up waiting";
  }
};

TEST(HidWithoutRegistry, TheMachineHasNoKeyboards) {
  sim::testing::SimRoot root;
  auto port = iokit::NotificationPort::create();
  auto iterator = port->add_matching_notification(iokit::kIOMatchedNotification, keyboards(), nullptr);
  ASSERT_TRUE(iterator.has_value());
  EXPECT_FALSE((*iterator)->next().has_value());
  EXPECT_EQ(iokit::HidDevice::create(iokit::Service((1ull << 32) + 4096, 1, 6)), nullptr);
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
        [&thread, name = std::string(name)](iokit::IOReturn, iokit::HidDevice*, const iokit::HidValue& v) {
          thread.note(name + " " + std::to_string(v.element().usage()));
        });
    device->schedule_with_run_loop(thread.loop, cf::kCFRunLoopCommonModes);
  }
  EXPECT_EQ(post(id, "4"), "system");
  ASSERT_EQ(seizer->open(iokit::kIOHIDOptionsTypeSeizeDevice), iokit::kIOReturnSuccess);
  EXPECT_EQ(other->open(iokit::kIOHIDOptionsTypeNone), iokit::kIOReturnExclusiveAccess);
  EXPECT_EQ(other->open(iokit::kIOHIDOptionsTypeSeizeDevice), iokit::kIOReturnExclusiveAccess);
  EXPECT_EQ(post(id, "5"), "seized " + std::to_string(::getpid()));
  EXPECT_EQ(zolsim({"hid", "list"}), id + " 1 6 seized " + std::to_string(::getpid()));
  thread.run_until(1);

  EXPECT_EQ(seizer->close(iokit::kIOHIDOptionsTypeSeizeDevice), iokit::kIOReturnSuccess);
  until([&] { return zolsim({"hid", "list"}) == id + " 1 6 free"; });
  ASSERT_EQ(other->open(iokit::kIOHIDOptionsTypeNone), iokit::kIOReturnSuccess);
  EXPECT_EQ(post(id, "6"), "opened " + std::to_string(::getpid()));
  thread.run_until(2);
  EXPECT_EQ(thread.seen, (std::vector<std::string>{"seizer 5", "other 6"}));

  // A device object that goes releases its device.
  other.reset();
  until([&] { return zolsim({"hid", "list"}) == id + " 1 6 free"; });
}

TEST_F(Hid, DevicesThatRefuseOpeningAndTheInputMonitoringPermission) {
  std::string no_seize = add({"--no-seize"});
  std::string no_open = add({"--no-open"});
  std::string keyboard = add();
  std::string consumer = add({"--page", "12", "--usage", "1"});
  auto open = [&](const std::string& id, std::uint32_t page, std::uint32_t usage, iokit::IOOptionBits o) {
    auto device = iokit::HidDevice::create(service(id, page, usage));
    return device ? device->open(o) : iokit::kIOReturnNoDevice;
  };
  EXPECT_EQ(open(no_seize, 1, 6, iokit::kIOHIDOptionsTypeSeizeDevice), iokit::kIOReturnExclusiveAccess);
  EXPECT_EQ(open(no_seize, 1, 6, iokit::kIOHIDOptionsTypeNone), iokit::kIOReturnSuccess);
  EXPECT_EQ(open(no_open, 1, 6, iokit::kIOHIDOptionsTypeSeizeDevice), iokit::kIOReturnNotPermitted);
  EXPECT_EQ(open(no_open, 1, 6, iokit::kIOHIDOptionsTypeNone), iokit::kIOReturnNotPermitted);

  root_.set_state("inputMonitoring", "false");
  EXPECT_EQ(open(keyboard, 1, 6, iokit::kIOHIDOptionsTypeNone), iokit::kIOReturnNotPermitted);
  EXPECT_EQ(open(keyboard, 1, 6, iokit::kIOHIDOptionsTypeSeizeDevice), iokit::kIOReturnSuccess);
  EXPECT_EQ(open(consumer, 12, 1, iokit::kIOHIDOptionsTypeNone), iokit::kIOReturnSuccess);
  root_.set_state("inputMonitoring", "true");
  EXPECT_EQ(open(keyboard, 1, 6, iokit::kIOHIDOptionsTypeNone), iokit::kIOReturnSuccess);

  zolsim({"hid", "remove", keyboard});
  EXPECT_EQ(iokit::HidDevice::create(service(keyboard)), nullptr);
}

TEST_F(Hid, NotificationsTellWhichKeyboardsComeAndGo) {
  std::string present = add();
  add({"--page", "1", "--usage", "2"}); // a mouse matches no keyboard notification
  Loop thread;
  auto port = iokit::NotificationPort::create();
  thread.loop->add_source(port->run_loop_source(), cf::kCFRunLoopCommonModes);
  auto handler = [&thread](const char* kind) {
    return [&thread, kind](iokit::ServiceIterator& it) {
      while (auto s = it.next())
        thread.note(std::string(kind) + " " + std::to_string(s->registry_entry_id()));
    };
  };
  auto matched = port->add_matching_notification(iokit::kIOMatchedNotification, keyboards(), handler("matched"));
  auto terminated =
      port->add_matching_notification(iokit::kIOTerminatedNotification, keyboards(), handler("terminated"));
  ASSERT_TRUE(matched && terminated);
  auto first = (*matched)->next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(std::to_string(first->registry_entry_id()), present);
  EXPECT_GT(first->registry_entry_id(), 1ull << 32);
  EXPECT_FALSE((*matched)->next().has_value());
  EXPECT_FALSE((*terminated)->next().has_value());

  std::string plugged = add();
  add({"--page", "12", "--usage", "1"});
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
