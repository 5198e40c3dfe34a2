// The keys that the instance holds down: one list per usage page, in the order they were pressed,
// without duplicates.
#pragma once

#include <algorithm>
#include <vector>

namespace inputcaster {

template <typename Usage> class HeldKeys {
public:
  /// Appends `usage` unless it is held already.
  void press(Usage usage) {
    if (!holds(usage))
      usages_.push_back(usage);
  }
  /// Removes `usage` if it is held.
  void release(Usage usage) { std::erase(usages_, usage); }
  /// A press or a release, as the peer's event says.
  void update(Usage usage, bool released) { released ? release(usage) : press(usage); }

  bool holds(Usage usage) const {
    return std::find(usages_.begin(), usages_.end(), usage) != usages_.end();
  }
  const std::vector<Usage>& usages() const { return usages_; }

private:
  std::vector<Usage> usages_;
};

} // namespace inputcaster
