// Service notifications: a notification port (IONotificationPortCreate) with its run-loop source,
// and the matching notifications registered on it (IOServiceAddMatchingNotification), each
// with the iterator that its handler drains.
#pragma once

#include "platform/corefoundation/run_loop.h"
#include "platform/iokit/io_return.h"
#include "platform/iokit/service.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace platform::iokit {

/// The notification types the system registers for.
inline constexpr std::string_view kIOMatchedNotification = "IOServiceMatched";
inline constexpr std::string_view kIOTerminatedNotification = "IOServiceTerminate";

class NotificationPort;

/// The iterator of one matching notification (io_iterator_t). It yields the services matched (or
/// terminated) at registration and, each time its handler is called, those since. Dropping it
/// ends the notification.
class ServiceIterator {
  /// Made by the notification port alone.
  struct Passkey {
    explicit Passkey() = default;
  };
  struct Impl;

public:
  ServiceIterator(Passkey, std::unique_ptr<Impl> impl);
  ~ServiceIterator();
  ServiceIterator(const ServiceIterator&) = delete;
  ServiceIterator& operator=(const ServiceIterator&) = delete;
  /// IOIteratorNext: the next service, or none when the iterator is drained.
  std::optional<Service> next();

private:
  friend class NotificationPort;
  std::unique_ptr<Impl> impl_;
};

using NotificationHandler = std::function<void(ServiceIterator&)>;

class NotificationPort {
  /// Made by `create` alone.
  struct Passkey {
    explicit Passkey() = default;
  };

public:
  /// IONotificationPortCreate on the default main port.
  static std::unique_ptr<NotificationPort> create();
  explicit NotificationPort(Passkey);
  ~NotificationPort();
  NotificationPort(const NotificationPort&) = delete;
  NotificationPort& operator=(const NotificationPort&) = delete;

  /// IONotificationPortGetRunLoopSource: the source through which the handlers of this port run.
  std::shared_ptr<cf::RunLoopSource> run_loop_source();

  /// IOServiceAddMatchingNotification: `handler` is called on the port's run loop whenever
  /// services of `matching` appear (`kIOMatchedNotification`) or go (`kIOTerminatedNotification`).
  /// The returned iterator holds the services matching already, to be drained at once.
  tl::expected<std::shared_ptr<ServiceIterator>, IOReturn>
  add_matching_notification(std::string_view type, const MatchingDictionary& matching,
                            NotificationHandler handler);

private:
  class Source;
  std::shared_ptr<Source> source_;
};

} // namespace platform::iokit
