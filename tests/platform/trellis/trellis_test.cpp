/*
 * Checks the TrellisAPI client calls and the ChaCha20 text cipher. The cipher is first held to
 * published vectors, then driven through the encrypt and decrypt entry points, where a numeric key
 * picks the keystream. The client part follows handles from TS_Init through a service call to
 * TS_Terminate, after which a handle must be refused.
 */
#include "TrellisAPI.h"
#include "TextCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads two digits at a time, so "10f1" gives 0x10, 0xf1. A leftover odd digit is dropped, and a
// pair starting with a non-hex character makes std::stoi throw.
std::vector<uint8_t> FromHex(const char *hex) {
  std::vector<uint8_t> out;
  for (; hex[0] && hex[1]; hex += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex, 2), nullptr, 16)));
  return out;
}

// RFC 8439, 2.3.2 (block function) and 2.4.2 (encryption).
TEST(TrellisCipher, MatchesPublishedChaCha20Vectors) {
  uint32_t key[8];
  // Packs the key bytes 00 to 1f little-endian, four to a word, so key[0] is 0x03020100.
  for (int i = 0; i < 8; ++i)
    key[i] = static_cast<uint32_t>(4 * i) | static_cast<uint32_t>(4 * i + 1) << 8 |
             static_cast<uint32_t>(4 * i + 2) << 16 | static_cast<uint32_t>(4 * i + 3) << 24;
  const uint32_t nonce[3] = {0x09000000, 0x4a000000, 0};
  uint8_t block[64];
  trellis::ChaCha20Block(key, 1, nonce, block);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 64),
            FromHex("10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
                    "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"));

  const char *text =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.";
  const uint32_t nonce2[3] = {0, 0x4a000000, 0};
  // The text is 114 bytes, so the cipher must go on from one 64-byte block into a second and use
  // just 50 bytes of it.
  std::vector<uint8_t> out(std::strlen(text));
  trellis::ChaCha20Xor(key, 1, nonce2, reinterpret_cast<const uint8_t *>(text), out.data(),
                       out.size());
  EXPECT_EQ(out, FromHex("6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0b"
                         "f91b65c5524733ab8f593dabcd62b3571639d624e65152ab8f530c359f0861d8"
                         "07ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7793736"
                         "5af90bbf74a35be6b40b8eedf2785e42874d"));
}

TEST(TrellisCipher, TextRoundTripsAndDependsOnTheKey) {
  const std::string plain = "Jane's p\xE4ssword";
  const int32_t n = static_cast<int32_t>(plain.size());
  // Separate buffers keep the ciphertext intact, so it can be decrypted twice, under the right key
  // and a wrong one.
  std::vector<uint8_t> secret(n), back(n), other(n);
  uint32_t written = 0;
  auto in = reinterpret_cast<const uint8_t *>(plain.data());
  ASSERT_EQ(TS_EncryptText(0, 1836205947u, n, in, &written, secret.data()), TS_OK);
  EXPECT_EQ(written, static_cast<uint32_t>(n));
  EXPECT_NE(std::string(secret.begin(), secret.end()), plain);
  ASSERT_EQ(TS_DecryptText(0, 1836205947u, n, secret.data(), &written, back.data()), TS_OK);
  EXPECT_EQ(std::string(back.begin(), back.end()), plain);
  // A key one higher still returns TS_OK: a wrong key shows in the text, not in the status. The
  // count pointer may be null.
  ASSERT_EQ(TS_DecryptText(0, 1836205948u, n, secret.data(), nullptr, other.data()), TS_OK);
  EXPECT_NE(std::string(other.begin(), other.end()), plain);

  // Zero length is valid even with both buffers null, and the count must be set to 0; the
  // encryption above had left 15 in it.
  EXPECT_EQ(TS_DecryptText(0, 1, 0, nullptr, &written, nullptr), TS_OK);
  EXPECT_EQ(written, 0u);
  // Each call spoils one argument: the first one non-zero, a negative length, no input, no output.
  EXPECT_EQ(TS_DecryptText(1, 1, n, secret.data(), nullptr, back.data()), TS_E_ARGUMENT);
  EXPECT_EQ(TS_DecryptText(0, 1, -1, secret.data(), nullptr, back.data()), TS_E_ARGUMENT);
  EXPECT_EQ(TS_DecryptText(0, 1, n, nullptr, nullptr, back.data()), TS_E_ARGUMENT);
  EXPECT_EQ(TS_DecryptText(0, 1, n, secret.data(), nullptr, nullptr), TS_E_ARGUMENT);
}

TEST(TrellisClient, InitTerminateAndServices) {
  EXPECT_EQ(TS_CheckConfiguration(0), TS_OK);
  EXPECT_EQ(TS_CheckConfiguration(4), TS_E_ARGUMENT);

  uint32_t a = 0, b = 0;
  ASSERT_EQ(TS_Init(0x00010000, 0x10000100, &a, 0x20000001), TS_OK);
  ASSERT_EQ(TS_Init(0x00010000, 0x10000100, &b, 0x20000001), TS_OK);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  // A live handle gets "unsupported", but the same call after TS_Terminate gets a handle error, so
  // the handle is checked first.
  EXPECT_EQ(TS_ValidateTicket2(a, nullptr, nullptr), TS_E_UNSUPPORTED);
  EXPECT_EQ(TS_Terminate(a), TS_OK);
  EXPECT_EQ(TS_Terminate(a), TS_E_HANDLE);
  EXPECT_EQ(TS_ValidateTicket2(a, nullptr, nullptr), TS_E_HANDLE);
  EXPECT_EQ(TS_Terminate(b), TS_OK);
  EXPECT_EQ(TS_Terminate(0), TS_E_HANDLE);

  // Starting from 7 shows that a failed TS_Init clears the handle.
  uint32_t c = 7;
  EXPECT_EQ(TS_Init(0x00020000, 0x10000100, &c, 0x20000001), TS_E_VERSION);
  EXPECT_EQ(c, 0u);
  EXPECT_EQ(TS_Init(0x00010000, 0x10000100, &c, 0x40000000), TS_E_ARGUMENT);
  EXPECT_EQ(TS_Init(0x00010000, 0x10000100, nullptr, 0x20000001), TS_E_ARGUMENT);
}

}  // namespace
