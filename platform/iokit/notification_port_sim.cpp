// Notifications of the simulated registry: each matching notification is one connection to
// `zolsim hidd`, which answers the registration with the services matching now and then pushes
// each change. The port's run-loop source waits on every connection of the port.
#include "platform/iokit/notification_port.h"

#include "hid_registry_wire/registry_connection.h"
#include "hid_registry_wire/wire.h"
#include "platform/system/fatal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::iokit {

namespace wire = hid_registry_wire;

struct ServiceIterator::Impl {
  std::optional<wire::RegistryConnection> connection;
  std::deque<Service> services;
  NotificationHandler handler;
  bool ended = false;

  /// Queues the services that a reply or an event lists.
  void take(const nlohmann::json& message) {
    for (const Service& service : wire::services_in(message))
      services.push_back(service);
  }
};

ServiceIterator::ServiceIterator(Passkey, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ServiceIterator::~ServiceIterator() = default;

std::optional<Service> ServiceIterator::next() {
  if (impl_->services.empty())
    return std::nullopt;
  Service front = impl_->services.front();
  impl_->services.pop_front();
  return front;
}

class NotificationPort::Source : public cf::RunLoopSource {
public:
  Source() : changed_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!changed_)
      platform::fatal("cannot make a notification port's descriptor");
  }

  void add(const std::shared_ptr<ServiceIterator>& iterator) {
    {
      std::lock_guard lock(mutex_);
      std::erase_if(iterators_, [](const auto& w) { return w.expired(); });
      iterators_.push_back(iterator);
    }
    // A loop already waiting on this source starts waiting on the new notification too.
    std::uint64_t one = 1;
    while (::write(changed_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  void descriptors(std::vector<int>& out) override {
    out.push_back(changed_.get());
    for (const auto& it : live())
      if (it->impl_->connection && !it->impl_->ended)
        out.push_back(it->impl_->connection->fd());
  }

  bool ready() override {
    auto all = live();
    return std::any_of(all.begin(), all.end(), [](const auto& it) {
      return it->impl_->connection && it->impl_->connection->has_events();
    });
  }

  void perform() override {
    std::uint64_t count;
    while (::read(changed_.get(), &count, sizeof count) < 0 && errno == EINTR) {
    }
    for (const auto& it : live()) {
      ServiceIterator::Impl& impl = *it->impl_;
      if (!impl.connection || impl.ended)
        continue;
      std::vector<std::string> events;
      impl.ended = !impl.connection->take_events(events);
      std::size_t before = impl.services.size();
      for (const auto& line : events)
        impl.take(wire::parse_line(line));
      if (impl.services.size() > before && impl.handler)
        impl.handler(*it);
    }
  }

private:
  std::vector<std::shared_ptr<ServiceIterator>> live() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<ServiceIterator>> out;
    for (const auto& w : iterators_)
      if (auto it = w.lock())
        out.push_back(std::move(it));
    return out;
  }

  UniqueFd changed_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<ServiceIterator>> iterators_;
};

NotificationPort::NotificationPort(Passkey) : source_(std::make_shared<Source>()) {}
NotificationPort::~NotificationPort() = default;

std::unique_ptr<NotificationPort> NotificationPort::create() {
  return std::make_unique<NotificationPort>(Passkey{});
}

std::shared_ptr<cf::RunLoopSource> NotificationPort::run_loop_source() { return source_; }

tl::expected<std::shared_ptr<ServiceIterator>, IOReturn>
NotificationPort::add_matching_notification(std::string_view type,
                                            const MatchingDictionary& matching,
                                            NotificationHandler handler) {
  if (type != kIOMatchedNotification && type != kIOTerminatedNotification)
    return tl::unexpected(kIOReturnError);
  auto impl = std::make_unique<ServiceIterator::Impl>();
  impl->handler = std::move(handler);
  // Without a registry the machine has no HID devices: nothing matches, now or later.
  impl->connection = wire::RegistryConnection::connect();
  if (impl->connection) {
    std::optional<nlohmann::json> reply =
        impl->connection->request(wire::watch_request(type, matching));
    if (!reply || !wire::succeeded(*reply))
      return tl::unexpected(kIOReturnError);
    impl->take(*reply);
  }
  auto iterator = std::make_shared<ServiceIterator>(ServiceIterator::Passkey{}, std::move(impl));
  source_->add(iterator);
  return iterator;
}

} // namespace platform::iokit
