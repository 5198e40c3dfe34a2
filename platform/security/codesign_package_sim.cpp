// Whether a package carries the developer identity: the SHA-256 digest of its content must be one
// of the signed packages.
#include "platform/security/codesign.h"

#include "codesign_entries.h"
#include "platform/system/hex.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <openssl/evp.h>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::security {

bool package_signed_by(int fd, std::string_view team) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    return false;
  }
  std::array<char, 65536> buf;
  off_t offset = 0;
  bool ok = true;
  for (;;) {
    ssize_t n = ::pread(fd, buf.data(), buf.size(), offset);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0)
      break;
    EVP_DigestUpdate(ctx, buf.data(), static_cast<size_t>(n));
    offset += n;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> md;
  unsigned int md_len = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, md.data(), &md_len) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok)
    return false;
  std::string digest = to_hex(std::span<const unsigned char>(md.data(), md_len));
  return any_codesign_entry([&](const CodesignEntry& e) {
    if (e.kind != "pkg" || e.team != team || e.subject.size() != digest.size())
      return false;
    std::string listed = e.subject;
    for (char& c : listed)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return listed == digest;
  });
}

} // namespace platform::security
