// Certificates in PEM text (RFC 7468): the DER bytes of each CERTIFICATE block, in order. Blocks
// of other labels (a private key, parameters) are passed over and never decoded; text between
// blocks is ignored, as the RFC allows.
#pragma once

#include <cstdint>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace platform::security {

/// One certificate's DER bytes.
using CertificateDer = std::vector<std::uint8_t>;

/// Why PEM text could not be read.
enum class PemError {
  /// The file could not be opened or read (a folder, say).
  unreadable,
  /// A block without its end line (also one that a new block opens inside), an end line of another
  /// label, or a CERTIFICATE block whose Base64 is missing or does not decode.
  malformed,
};

/// The certificates of `text`; an empty list when it holds none.
tl::expected<std::vector<CertificateDer>, PemError> pem_certificates(std::string_view text);

/// The certificates of the PEM file at `path`.
tl::expected<std::vector<CertificateDer>, PemError> pem_file_certificates(const char* path);

} // namespace platform::security
