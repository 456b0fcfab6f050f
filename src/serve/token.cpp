// See token.h.
#include "serve/token.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>

namespace stackmere::serve {

// Makes the serve token and checks the one a request carries. Each random byte becomes two hex
// digits, high half first, so 0x3a gives "3a".
Result<std::string> make_token() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return AppError(ErrorKind::Io, "could not draw random bytes for the serve token");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0x0f]);
  }
  return token;
}

bool token_matches(std::string_view given, std::string_view expected) {
  // An empty expected token matches nothing, not even an empty `given`. Equal sizes keep
  // CRYPTO_memcmp inside both buffers.
  if (given.size() != expected.size() || expected.empty()) return false;
  return CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace stackmere::serve
