#include "native_certs.h"

#include "platform/security/trust_settings.h"

#include <cstdlib>
#include <openssl/evp.h>
#include <set>

namespace hostkit {

namespace {

namespace security = platform::security;
using security::SecTrustSettingsDomain;
using security::SecTrustSettingsResult;

constexpr SecTrustSettingsDomain kDomainsInPrecedence[] = {
    SecTrustSettingsDomain::user, SecTrustSettingsDomain::admin, SecTrustSettingsDomain::system};

// Whether settings make a certificate a trusted root: none at all means always; otherwise the first
// setting that decides does (a setting without a result is a trusted root).
bool trusted_as_root(const std::vector<security::SecTrustSetting>& settings) {
  if (settings.empty())
    return true;
  for (const security::SecTrustSetting& setting : settings) {
    switch (setting.result.value_or(SecTrustSettingsResult::trust_root)) {
    case SecTrustSettingsResult::trust_root:
    case SecTrustSettingsResult::trust_as_root:
      return true;
    case SecTrustSettingsResult::deny:
      return false;
    case SecTrustSettingsResult::invalid:
    case SecTrustSettingsResult::unspecified:
      break;
    }
  }
  return false;
}

std::optional<std::vector<CertificateDer>> trust_settings_roots() {
  std::vector<CertificateDer> roots;
  std::set<CertificateDer> decided; // by the first domain that has settings for it
  for (SecTrustSettingsDomain domain : kDomainsInPrecedence) {
    auto certificates = security::SecTrustSettingsCopyCertificates(domain);
    if (!certificates) {
      if (certificates.error() == security::errSecNoTrustSettings)
        continue;
      return std::nullopt;
    }
    for (CertificateDer& certificate : *certificates) {
      if (decided.contains(certificate))
        continue;
      auto settings = security::SecTrustSettingsCopyTrustSettings(certificate, domain);
      if (!settings)
        return std::nullopt;
      decided.insert(certificate);
      if (trusted_as_root(*settings))
        roots.push_back(std::move(certificate));
    }
  }
  return roots;
}

} // namespace

std::optional<std::vector<CertificateDer>> load_native_certificates() {
  if (const char* file = std::getenv("SSL_CERT_FILE")) {
    auto certificates = security::pem_file_certificates(file);
    if (!certificates)
      return std::nullopt;
    return std::move(*certificates);
  }
  return trust_settings_roots();
}

std::string pem_text(std::span<const CertificateDer> certificates) {
  std::string text;
  for (const CertificateDer& der : certificates) {
    text += "-----BEGIN CERTIFICATE-----\n";
    std::string line((der.size() + 2) / 3 * 4 + 1, '\0');
    // EVP_EncodeBlock writes one unbroken line with "=" padding and a terminating NUL.
    int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(line.data()), der.data(), int(der.size()));
    line.resize(std::size_t(length));
    text += line;
    text += "\n-----END CERTIFICATE-----\n";
  }
  return text;
}

} // namespace hostkit
