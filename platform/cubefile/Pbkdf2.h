// Password hashing for cube users: PBKDF2 with HMAC-SHA-256, so that a cube
// file never holds a password in the clear.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zrds {

// PBKDF2-HMAC-SHA-256 derived key of `length` bytes (OpenSSL's libcrypto);
// empty when the library refuses the request (no rounds, sizes beyond int).
std::vector<uint8_t> Pbkdf2Sha256(const std::string &password, const std::vector<uint8_t> &salt,
                                  uint32_t iterations, size_t length);

// Hex text to bytes; false on any character that is not a hex digit or an
// odd length.
bool HexToBytes(const std::string &hex, std::vector<uint8_t> &out);

// Comparison whose time does not depend on where the inputs differ.
bool EqualConstantTime(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b);

// A user's password as a cube stores it: PBKDF2-HMAC-SHA-256 of the password
// with `salt` and `rounds`, giving `hash`.
struct PasswordRecord {
  std::vector<uint8_t> salt;
  uint32_t rounds = 0;
  std::vector<uint8_t> hash;
};

// The cost of a logon is the record's, and records come from cube files, so
// the accepted rounds are bounded: below the minimum a hash is too cheap to
// protect anything, above the maximum one logon would take the data server
// for seconds. The maximum is the setting ZRDS_MAX_HASH_ROUNDS (default one
// million: above today's recommended counts for this hash, and about a
// second of one core); a setting that is not a number of at least the
// minimum leaves the default.
constexpr uint32_t kMinHashRounds = 1000;
constexpr uint32_t kDefaultMaxHashRounds = 1000000;
uint32_t MaxHashRounds();

// Reads a stored record; a text naming what is wrong when the record is not
// one the data server accepts.
std::optional<std::string> ReadPasswordRecord(const std::string &saltHex, int64_t rounds,
                                              const std::string &hashHex, PasswordRecord &out);

// Whether `password` hashes to the record. The work is the record's rounds:
// callers run it without holding shared locks.
bool PasswordMatches(const PasswordRecord &record, const std::string &password);

}  // namespace zrds
