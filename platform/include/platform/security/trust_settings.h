// Certificate trust settings of the three domains (user, administrators, system). On this machine
// the user and administrator domains hold no settings, and the system domain holds the
// certificates of the system's bundle "/etc/ssl/certs/ca-certificates.crt", each a trusted root
// without specific settings. The key `trustSettingsFail` of sim/state.json (default false) makes
// every query fail.
#pragma once

#include "platform/security/pem_certificates.h"

#include <cstdint>
#include <optional>
#include <tl/expected.hpp>
#include <vector>

namespace platform::security {

using OSStatus = std::int32_t;

inline constexpr OSStatus errSecNoTrustSettings = -25263;
inline constexpr OSStatus errSecInternalComponent = -2070;

enum class SecTrustSettingsDomain { user, admin, system };

/// `kSecTrustSettingsResult` values.
enum class SecTrustSettingsResult {
  invalid = 0,
  trust_root = 1,
  trust_as_root = 2,
  deny = 3,
  unspecified = 4,
};

/// One usage constraint of a certificate's trust settings; a missing result means trust_root.
struct SecTrustSetting {
  std::optional<SecTrustSettingsResult> result;
};

/// `SecTrustSettingsCopyCertificates`: the certificates that have settings in `domain`;
/// errSecNoTrustSettings when the domain holds none.
tl::expected<std::vector<CertificateDer>, OSStatus>
SecTrustSettingsCopyCertificates(SecTrustSettingsDomain domain);

/// `SecTrustSettingsCopyTrustSettings`: the settings of `certificate` in `domain`; an empty list
/// means "always trusted as a root".
tl::expected<std::vector<SecTrustSetting>, OSStatus>
SecTrustSettingsCopyTrustSettings(const CertificateDer& certificate, SecTrustSettingsDomain domain);

} // namespace platform::security
