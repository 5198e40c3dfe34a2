// The reference of the upload benchmark: what an upload of one file must do at the least, in one
// process: read the bytes, take their SHA-256 with OpenSSL and write them to a new file, in
// pieces of the engine's chunk size. Usage: upload_reference SOURCE DESTINATION; prints the
// digest in hex, so that the benchmark can check that both sides saw the same bytes.
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE DESTINATION\n", argv[0]);
    return 2;
  }
  int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  int out = ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (in < 0 || out < 0) {
    std::fprintf(stderr, "upload_reference: %s\n", std::strerror(errno));
    return 1;
  }
  EVP_MD_CTX* hash = EVP_MD_CTX_new();
  EVP_DigestInit_ex(hash, EVP_sha256(), nullptr);
  std::vector<unsigned char> chunk(262144);
  for (;;) {
    ssize_t n = ::read(in, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      std::fprintf(stderr, "upload_reference: read: %s\n", std::strerror(errno));
      return 1;
    }
    if (n == 0)
      break;
    EVP_DigestUpdate(hash, chunk.data(), static_cast<std::size_t>(n));
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0) {
        std::fprintf(stderr, "upload_reference: write: %s\n", std::strerror(errno));
        return 1;
      }
      done += w;
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(hash, digest, &length);
  EVP_MD_CTX_free(hash);
  for (unsigned int i = 0; i < length; ++i)
    std::printf("%02x", digest[i]);
  std::printf("\n");
  return ::close(out) == 0 ? 0 : 1;
}
