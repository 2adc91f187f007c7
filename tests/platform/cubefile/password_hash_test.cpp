// The password hash of cube users against published PBKDF2-HMAC-SHA-256
// vectors and ones worked out with Python's hashlib: several output blocks,
// a key longer than the hash block, NUL bytes in password and salt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pbkdf2.h"

namespace {

// Copies by the string's own length, so a NUL inside the text becomes a byte like the others.
std::vector<uint8_t> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

std::string Hex(const std::vector<uint8_t> &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // High four bits first, and a leading zero is kept: byte 0x0f gives "0f", so the text has two
  // digits per byte.
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(PasswordHash, KnownVectors) {
  struct Case {
    // These are std::string so that the NUL case can give its lengths, 9 and 5; built from a bare
    // literal they would end at "pass" and "sa".
    std::string password, salt;
    uint32_t rounds;
    // SHA-256 yields 32 bytes a block: 40 takes 8 bytes of a second block, 64 takes two whole
    // ones, and 16 cuts the first short.
    size_t length;
    const char *hex;
  };
  const Case cases[] = {
      {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
       "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "89b69d0516f829893c696226650a8687"},
      {std::string(100, 'k'), "salt", 1000, 64,
       "d89a1db51dac010ecb9e641c6c0e01b06f4e3b9743f8c37c94636cf75aff2dfb"
       "9b13acdd8ec351b95348e3d66792f3f30c6ca98557656056fedfd0b3d1433f36"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Hex(zrds::Pbkdf2Sha256(c.password, Bytes(c.salt), c.rounds, c.length)), c.hex)
        << c.rounds << " rounds, " << c.length << " bytes";
}

TEST(PasswordHash, RecordMatchesOnlyItsPassword) {
  zrds::PasswordRecord record;
  // The rounds and digest are those of the third case in KnownVectors, so the same password must
  // match. nullopt means the record was read; otherwise ASSERT stops before the matches use it.
  ASSERT_EQ(zrds::ReadPasswordRecord("73616c74", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43",
                                     record),
            std::nullopt);
  EXPECT_TRUE(zrds::PasswordMatches(record, "password"));
  EXPECT_FALSE(zrds::PasswordMatches(record, "Password"));
  EXPECT_FALSE(zrds::PasswordMatches(record, ""));
}

}  // namespace
