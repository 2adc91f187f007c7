#include "Pbkdf2.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zrds {
namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

class Sha256State {
 public:
  void Update(const uint8_t *data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      block_[used_++] = data[i];
      if (used_ == 64) {
        Compress();
        used_ = 0;
      }
    }
    total_ += length;
  }

  Sha256Digest Finish() {
    uint64_t bits = total_ * 8;
    uint8_t pad = 0x80;
    Update(&pad, 1);
    uint8_t zero = 0;
    while (used_ != 56) Update(&zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(len, 8);
    Sha256Digest out{};
    for (int i = 0; i < 8; ++i)
      for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(h_[i] >> (24 - 8 * b));
    return out;
  }

 private:
  void Compress() {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(block_[4 * i]) << 24 | uint32_t(block_[4 * i + 1]) << 16 |
             uint32_t(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    h_[0] += a; h_[1] += b; h_[2] += c; h_[3] += d; h_[4] += e; h_[5] += f; h_[6] += g; h_[7] += h;
  }

  uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t block_[64] = {};
  size_t used_ = 0;
  uint64_t total_ = 0;
};

// HMAC-SHA-256 with the key pads prepared once, since PBKDF2 reuses the key.
class HmacSha256 {
 public:
  explicit HmacSha256(const std::string &key) {
    uint8_t k[64] = {};
    if (key.size() > 64) {
      Sha256Digest d = Sha256(reinterpret_cast<const uint8_t *>(key.data()), key.size());
      std::memcpy(k, d.data(), d.size());
    } else {
      std::memcpy(k, key.data(), key.size());
    }
    for (int i = 0; i < 64; ++i) {
      inner_[i] = k[i] ^ 0x36;
      outer_[i] = k[i] ^ 0x5c;
    }
  }

  Sha256Digest Mac(const uint8_t *data, size_t length) const {
    Sha256State in;
    in.Update(inner_, 64);
    in.Update(data, length);
    Sha256Digest inner = in.Finish();
    Sha256State out;
    out.Update(outer_, 64);
    out.Update(inner.data(), inner.size());
    return out.Finish();
  }

 private:
  uint8_t inner_[64];
  uint8_t outer_[64];
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Sha256Digest Sha256(const uint8_t *data, size_t length) {
  Sha256State s;
  s.Update(data, length);
  return s.Finish();
}

std::vector<uint8_t> Pbkdf2Sha256(const std::string &password, const std::vector<uint8_t> &salt,
                                  uint32_t iterations, size_t length) {
  HmacSha256 mac(password);
  std::vector<uint8_t> out;
  for (uint32_t block = 1; out.size() < length; ++block) {
    std::vector<uint8_t> msg(salt);
    for (int i = 3; i >= 0; --i) msg.push_back(static_cast<uint8_t>(block >> (8 * i)));
    Sha256Digest u = mac.Mac(msg.data(), msg.size());
    Sha256Digest t = u;
    for (uint32_t i = 1; i < iterations; ++i) {
      u = mac.Mac(u.data(), u.size());
      for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
    }
    for (size_t j = 0; j < t.size() && out.size() < length; ++j) out.push_back(t[j]);
  }
  return out;
}

bool HexToBytes(const std::string &hex, std::vector<uint8_t> &out) {
  out.clear();
  if (hex.size() % 2) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

bool EqualConstantTime(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  if (a.size() != b.size()) return false;
  uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

uint32_t MaxHashRounds() {
  const char *setting = std::getenv("ZRDS_MAX_HASH_ROUNDS");
  if (!setting || !*setting) return kDefaultMaxHashRounds;
  char *end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(setting, &end, 10);
  bool number = *end == '\0' && errno == 0 && setting[0] >= '0' && setting[0] <= '9';
  if (!number || value < kMinHashRounds || value > UINT32_MAX) return kDefaultMaxHashRounds;
  return static_cast<uint32_t>(value);
}

std::optional<std::string> ReadPasswordRecord(const std::string &saltHex, int64_t rounds,
                                              const std::string &hashHex, PasswordRecord &out) {
  // One or two blocks of the hash; a longer key would multiply the rounds.
  constexpr size_t kMaxSalt = 1024, kMinHash = 16, kMaxHash = 64;
  uint32_t maxRounds = MaxHashRounds();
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
  return EqualConstantTime(Pbkdf2Sha256(password, record.salt, record.rounds, record.hash.size()), record.hash);
}

}  // namespace zrds
