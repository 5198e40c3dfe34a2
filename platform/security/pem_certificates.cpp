// The PEM reader of the certificate bundles: a line scanner for the encapsulation boundaries and
// OpenSSL's Base64 decoder for the text between them.
#include "platform/security/pem_certificates.h"

#include "platform/system/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace platform::security {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

// The label of a boundary line "-----BEGIN LABEL-----" (with `marker` kBegin or kEnd), or none.
std::optional<std::string_view> boundary_label(std::string_view line, std::string_view marker) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  if (!line.starts_with(marker) || !line.ends_with(kDashes) ||
      line.size() < marker.size() + kDashes.size())
    return std::nullopt;
  return line.substr(marker.size(), line.size() - marker.size() - kDashes.size());
}

tl::expected<CertificateDer, PemError> base64_decode(std::string_view text) {
  // OpenSSL's decoder takes "-" for the end of the data and drops whatever follows it: a block
  // with one inside is damaged, not shorter.
  if (text.find('-') != std::string_view::npos)
    return tl::unexpected(PemError::malformed);
  std::unique_ptr<EVP_ENCODE_CTX, void (*)(EVP_ENCODE_CTX*)> context(EVP_ENCODE_CTX_new(),
                                                                     EVP_ENCODE_CTX_free);
  if (!context)
    return tl::unexpected(PemError::malformed);
  EVP_DecodeInit(context.get());
  CertificateDer der(text.size() / 4 * 3 + 3);
  int written = 0;
  if (EVP_DecodeUpdate(context.get(), der.data(), &written,
                       reinterpret_cast<const unsigned char*>(text.data()), int(text.size())) < 0)
    return tl::unexpected(PemError::malformed);
  int last = 0;
  if (EVP_DecodeFinal(context.get(), der.data() + written, &last) < 0)
    return tl::unexpected(PemError::malformed);
  der.resize(std::size_t(written + last));
  // A block without any Base64 holds no certificate.
  if (der.empty())
    return tl::unexpected(PemError::malformed);
  return der;
}

} // namespace

tl::expected<std::vector<CertificateDer>, PemError> pem_certificates(std::string_view text) {
  std::vector<CertificateDer> certificates;
  bool in_block = false;
  std::string_view label; // of the block being read
  std::string body;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!in_block) {
      if (auto opening = boundary_label(line, kBegin)) {
        in_block = true;
        label = *opening;
        body.clear();
      }
      continue;
    }
    // Blocks do not nest: a block that opens before this one has ended means its end is missing.
    if (boundary_label(line, kBegin))
      return tl::unexpected(PemError::malformed);
    std::optional<std::string_view> closing = boundary_label(line, kEnd);
    if (!closing) {
      if (label == "CERTIFICATE")
        body.append(line).push_back('\n');
      continue;
    }
    if (*closing != label)
      return tl::unexpected(PemError::malformed);
    if (label == "CERTIFICATE") {
      auto der = base64_decode(body);
      if (!der)
        return tl::unexpected(der.error());
      certificates.push_back(std::move(*der));
    }
    in_block = false;
  }
  if (in_block)
    return tl::unexpected(PemError::malformed);
  return certificates;
}

tl::expected<std::vector<CertificateDer>, PemError> pem_file_certificates(const char* path) {
  // Read with plain read(2): a folder, or a read that fails half-way, is unreadable like a missing
  // file (a stream would throw or stop quietly at the failure).
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd)
    return tl::unexpected(PemError::unreadable);
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, std::size_t(n));
      continue;
    }
    if (n == 0)
      break;
    if (errno != EINTR)
      return tl::unexpected(PemError::unreadable);
  }
  return pem_certificates(text);
}

} // namespace platform::security
