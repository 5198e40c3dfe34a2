#include "requester.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace rootwarden {

namespace {

constexpr const char* kVariable = "ROOTWARDEN_REQUESTER";

// Decimal digits only; the all-ones id means "no change" to setuid and setgid, so it names nobody.
template <typename Id> std::optional<Id> parse_id(std::string_view text) {
  Id id{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      id == static_cast<Id>(-1))
    return std::nullopt;
  return id;
}

} // namespace

std::string requester_environment_entry(const Requester& requester) {
  return std::string(kVariable) + "=" + std::to_string(requester.uid) + ":" +
         std::to_string(requester.gid);
}

tl::expected<std::optional<Requester>, std::string> requester_from_environment() {
  const char* value = std::getenv(kVariable);
  if (value == nullptr)
    return std::nullopt;
  std::string_view text(value);
  std::size_t colon = text.find(':');
  std::optional<uid_t> uid = parse_id<uid_t>(text.substr(0, colon));
  std::optional<gid_t> gid;
  if (colon != std::string_view::npos)
    gid = parse_id<gid_t>(text.substr(colon + 1));
  if (!uid || !gid)
    return tl::unexpected(std::string(kVariable) + " is not UID:GID: " + value);
  return Requester{*uid, *gid};
}

} // namespace rootwarden
