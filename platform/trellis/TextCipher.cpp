/*
 * Encrypts and decrypts a text by XORing it with a ChaCha20 keystream. ApplyTextCipher widens the
 * 32-bit text key and puts the length in the nonce; ChaCha20Xor then takes one 64-byte block from
 * ChaCha20Block for each counter value. Because XOR undoes itself, the same call with the same key
 * and length restores the text.
 */
#include "TextCipher.h"

namespace trellis {
namespace {

// n must lie between 1 and 31, as a shift by 32 is undefined.
uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

void QuarterRound(uint32_t *x, int a, int b, int c, int d) {
  x[a] += x[b]; x[d] = Rotl(x[d] ^ x[a], 16);
  x[c] += x[d]; x[b] = Rotl(x[b] ^ x[c], 12);
  x[a] += x[b]; x[d] = Rotl(x[d] ^ x[a], 8);
  x[c] += x[d]; x[b] = Rotl(x[b] ^ x[c], 7);
}

// Fixed words that widen the 32-bit text key to a 256-bit cipher key
// ("Vorquay trellis text key words" in ASCII, little-endian).
constexpr uint32_t kKeyWords[7] = {0x71726f56, 0x20796175, 0x6c657274, 0x20736c69,
                                   0x74786574, 0x79656b20, 0x726f7720};

}  // namespace

void ChaCha20Block(const uint32_t key[8], uint32_t counter, const uint32_t nonce[3],
                   uint8_t out[64]) {
  uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (int i = 0; i < 8; ++i) state[4 + i] = key[i];
  state[12] = counter;
  for (int i = 0; i < 3; ++i) state[13 + i] = nonce[i];
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = state[i];
  for (int round = 0; round < 10; ++round) {
    QuarterRound(x, 0, 4, 8, 12);
    QuarterRound(x, 1, 5, 9, 13);
    QuarterRound(x, 2, 6, 10, 14);
    QuarterRound(x, 3, 7, 11, 15);
    QuarterRound(x, 0, 5, 10, 15);
    QuarterRound(x, 1, 6, 11, 12);
    QuarterRound(x, 2, 7, 8, 13);
    QuarterRound(x, 3, 4, 9, 14);
  }
  for (int i = 0; i < 16; ++i) {
    // Without adding the start state, the rounds could be run backwards from the output.
    uint32_t v = x[i] + state[i];
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
  }
}

void ChaCha20Xor(const uint32_t key[8], uint32_t counter, const uint32_t nonce[3],
                 const uint8_t *in, uint8_t *out, size_t length) {
  uint8_t block[64];
  for (size_t done = 0; done < length; done += 64, ++counter) {
    ChaCha20Block(key, counter, nonce, block);
    // The last block may be used in part: 130 bytes take 64, 64 and 2.
    size_t n = length - done < 64 ? length - done : 64;
    for (size_t i = 0; i < n; ++i) out[done + i] = in[done + i] ^ block[i];
  }
  // Writes through volatile are not optimised away, so the last keystream block is cleared.
  volatile uint8_t *wipe = block;
  for (size_t i = 0; i < sizeof block; ++i) wipe[i] = 0;
}

void ApplyTextCipher(uint32_t textKey, const uint8_t *in, uint8_t *out, uint32_t length) {
  uint32_t key[8] = {textKey};
  for (int i = 0; i < 7; ++i) key[1 + i] = kKeyWords[i];
  // The length changes the whole keystream, so a text must be decrypted at its full length, not in
  // part.
  const uint32_t nonce[3] = {length, 0x54455854 /* "TEXT" */, 0};
  ChaCha20Xor(key, 1, nonce, in, out, length);
}

}  // namespace trellis
