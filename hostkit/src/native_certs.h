// The trusted root certificates of this Mac, and their PEM text for JavaScript.
#pragma once

#include "platform/security/pem_certificates.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hostkit {

using platform::security::CertificateDer;

/// The certificates of the PEM file that SSL_CERT_FILE names (read afresh at each call) or else
/// the trusted roots of the user's, the administrators' and the system's trust settings, an earlier
/// domain's setting for a certificate winning over a later one's. None when a trust-settings query
/// fails or the file cannot be read or parsed.
std::optional<std::vector<CertificateDer>> load_native_certificates();

/// Each certificate as a PEM block whose Base64 is one line.
std::string pem_text(std::span<const CertificateDer> certificates);

} // namespace hostkit
