// The trust settings of this machine: Debian's CA bundle is its system domain. The bundle is read
// by our own PEM reader: OpenSSL's built-in default paths point elsewhere inside a Node host.
#include "platform/security/trust_settings.h"

#include "platform/system/sim_state.h"

namespace platform::security {

namespace {

constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

bool queries_fail() { return sim::state_bool("trustSettingsFail", false); }

} // namespace

tl::expected<std::vector<CertificateDer>, OSStatus>
SecTrustSettingsCopyCertificates(SecTrustSettingsDomain domain) {
  if (queries_fail())
    return tl::unexpected(errSecInternalComponent);
  if (domain != SecTrustSettingsDomain::system)
    return tl::unexpected(errSecNoTrustSettings);
  auto certificates = pem_file_certificates(kSystemBundle);
  if (!certificates)
    return tl::unexpected(errSecInternalComponent);
  return std::move(*certificates);
}

tl::expected<std::vector<SecTrustSetting>, OSStatus>
SecTrustSettingsCopyTrustSettings(const CertificateDer& /*certificate*/,
                                  SecTrustSettingsDomain domain) {
  if (queries_fail())
    return tl::unexpected(errSecInternalComponent);
  if (domain != SecTrustSettingsDomain::system)
    return tl::unexpected(errSecNoTrustSettings);
  return std::vector<SecTrustSetting>{};
}

} // namespace platform::security
