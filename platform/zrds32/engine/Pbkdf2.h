// Password hashing for cube users: PBKDF2 with HMAC-SHA-256, so that a cube
// file never holds a password in the clear.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zrds {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(const uint8_t *data, size_t length);

// PBKDF2-HMAC-SHA-256 derived key of `length` bytes.
std::vector<uint8_t> Pbkdf2Sha256(const std::string &password, const std::vector<uint8_t> &salt,
                                  uint32_t iterations, size_t length);

// Hex text to bytes; false on any character that is not a hex digit or an
// odd length.
bool HexToBytes(const std::string &hex, std::vector<uint8_t> &out);

// Comparison whose time does not depend on where the inputs differ.
bool EqualConstantTime(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b);

}  // namespace zrds
