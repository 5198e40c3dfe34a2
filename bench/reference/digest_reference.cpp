// The reference of the send and upload benchmarks: what a transfer of one file must do at the
// least, in one process: read the bytes and take their SHA-256 with OpenSSL in pieces of 256 KiB
// (the largest range a peer asks for, and the engine's chunk size), and write them to a new file
// when a destination is given. Usage: digest_reference SOURCE [DESTINATION]; prints the digest in
// hex, so that a benchmark can check that both sides saw the same bytes.
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

bool write_all(int out, const unsigned char* bytes, ssize_t n) {
  for (ssize_t done = 0; done < n;) {
    ssize_t w = ::write(out, bytes + done, static_cast<std::size_t>(n - done));
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    done += w;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE [DESTINATION]\n", argv[0]);
    return 2;
  }
  int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  int out = argc == 3 ? ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666) : -2;
  if (in < 0 || out == -1) {
    std::fprintf(stderr, "digest_reference: %s\n", std::strerror(errno));
    return 1;
  }
  EVP_MD_CTX* hash = EVP_MD_CTX_new();
  EVP_DigestInit_ex(hash, EVP_sha256(), nullptr);
  std::vector<unsigned char> piece(262144);
  for (;;) {
    ssize_t n = ::read(in, piece.data(), piece.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      std::fprintf(stderr, "digest_reference: read: %s\n", std::strerror(errno));
      return 1;
    }
    if (n == 0)
      break;
    EVP_DigestUpdate(hash, piece.data(), static_cast<std::size_t>(n));
    if (out >= 0 && !write_all(out, piece.data(), n)) {
      std::fprintf(stderr, "digest_reference: write: %s\n", std::strerror(errno));
      return 1;
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(hash, digest, &length);
  EVP_MD_CTX_free(hash);
  for (unsigned int i = 0; i < length; ++i)
    std::printf("%02x", digest[i]);
  std::printf("\n");
  return out < 0 || ::close(out) == 0 ? 0 : 1;
}
