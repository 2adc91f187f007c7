// The ChaCha20 stream cipher behind the library's text entry points.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trellis {

// One 64-byte ChaCha20 block (RFC 8439, 2.3).
void ChaCha20Block(const uint32_t key[8], uint32_t counter, const uint32_t nonce[3],
                   uint8_t out[64]);

// XORs length bytes of in with the key stream starting at block counter.
void ChaCha20Xor(const uint32_t key[8], uint32_t counter, const uint32_t nonce[3],
                 const uint8_t *in, uint8_t *out, size_t length);

// The text cipher: key grown from the 32-bit text key, nonce from the length.
// Enciphering and deciphering are the same operation.
void ApplyTextCipher(uint32_t textKey, const uint8_t *in, uint8_t *out, uint32_t length);

}  // namespace trellis
