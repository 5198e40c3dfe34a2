// Whether a package carries the developer identity: the SHA-256 digest of its content must be one
// of the signed packages.
#include "platform/security/codesign.h"

#include "codesign_entries.h"
#include "platform/system/hex.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <memory>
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
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return false;
  std::array<char, 65536> buf;
  off_t offset = 0;
  bool ok = true;
  for (;;) {
    ssize_t n = ::pread(fd, buf.data(), buf.size(), offset);
    if (n < 0 && errno == EINTR)
      continue;
    if (n == 0)
      break;
    if (n < 0 || EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(n)) != 1) {
      ok = false;
      break;
    }
    offset += n;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> md;
  unsigned int md_len = 0;
  ok = ok && EVP_DigestFinal_ex(ctx.get(), md.data(), &md_len) == 1;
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
