/*
 * Checks a password by deriving a key from it and comparing that with a stored hash. A record
 * passes ReadPasswordRecord first, which decodes the hex and bounds the rounds and sizes;
 * PasswordMatches then spends those rounds on the derivation. The order matters, since the bounds
 * limit the work and rule out an empty hash. No state is kept between calls, and the environment
 * setting is read again for each record.
 */
#include "Pbkdf2.h"

#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zrds {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<uint8_t> Pbkdf2Sha256(const std::string &password, const std::vector<uint8_t> &salt,
                                  uint32_t iterations, size_t length) {
  std::vector<uint8_t> out(length);
  // Records bound the rounds and lengths (ReadPasswordRecord); what the
  // library still refuses gives no key, which matches no stored hash.
  if (iterations == 0 || iterations > INT_MAX || length > INT_MAX || salt.size() > INT_MAX ||
      password.size() > INT_MAX ||
      PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                        static_cast<int>(length), out.data()) != 1)
    return {};
  return out;
}

// On failure `out` keeps the bytes decoded before the bad digit, so it is meaningful only when the
// result is true. Empty text succeeds with no bytes.
bool HexToBytes(const std::string &hex, std::vector<uint8_t> &out) {
  out.clear();
  if (hex.size() % 2) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // For "3f", 3 << 4 | 15 gives 63.
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

bool EqualConstantTime(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  if (a.size() != b.size()) return false;
  uint8_t diff = 0;
  // Differences gather in `diff` without an early exit; one unequal bit anywhere leaves it
  // nonzero.
  for (size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

uint32_t MaxHashRounds() {
  const char *setting = std::getenv("ZRDS_MAX_HASH_ROUNDS");
  if (!setting || !*setting) return kDefaultMaxHashRounds;
  char *end = nullptr;
  // strtoull reports overflow through errno but does not clear it on success.
  errno = 0;
  unsigned long long value = std::strtoull(setting, &end, 10);
  // strtoull also takes leading blanks and a sign, and would wrap "-1" to a huge value, hence the
  // test of the first character.
  bool number = *end == '\0' && errno == 0 && setting[0] >= '0' && setting[0] <= '9';
  if (!number || value < kMinHashRounds || value > UINT32_MAX) return kDefaultMaxHashRounds;
  return static_cast<uint32_t>(value);
}

std::optional<std::string> ReadPasswordRecord(const std::string &saltHex, int64_t rounds,
                                              const std::string &hashHex, PasswordRecord &out) {
  // One or two blocks of the hash; a longer key would multiply the rounds.
  constexpr size_t kMaxSalt = 1024, kMinHash = 16, kMaxHash = 64;
  uint32_t maxRounds = MaxHashRounds();
  // The comparison is made in 64 bits, so negative counts are refused and the later narrowing
  // loses nothing.
  if (rounds < kMinHashRounds || rounds > maxRounds)
    return "its password record asks for " + std::to_string(rounds) + " hashing rounds; " +
           std::to_string(kMinHashRounds) + " to " + std::to_string(maxRounds) +
           " are accepted (setting ZRDS_MAX_HASH_ROUNDS)";
  if (!HexToBytes(saltHex, out.salt) || out.salt.empty() || out.salt.size() > kMaxSalt)
    return "its password salt is not 1 to " + std::to_string(kMaxSalt) + " bytes in hex";
  if (!HexToBytes(hashHex, out.hash) || out.hash.size() < kMinHash || out.hash.size() > kMaxHash)
    return "its password hash is not " + std::to_string(kMinHash) + " to " + std::to_string(kMaxHash) +
           " bytes in hex";
  out.rounds = static_cast<uint32_t>(rounds);
  return std::nullopt;
}

bool PasswordMatches(const PasswordRecord &record, const std::string &password) {
  // Deriving as many bytes as the hash has makes the sizes agree; a failed derivation is empty and
  // differs from any hash ReadPasswordRecord accepts.
  return EqualConstantTime(Pbkdf2Sha256(password, record.salt, record.rounds, record.hash.size()), record.hash);
}

}  // namespace zrds
