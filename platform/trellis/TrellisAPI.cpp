// The authentication library's entry points.
#include "TrellisAPI.h"

#include <cstring>
#include <mutex>

#include "TextCipher.h"

namespace {

constexpr int kMaxClients = 64;
constexpr uint32_t kKnownInitFlags = TS_INIT_SERVER_PROCESS | TS_INIT_NO_DIALOGS;

// Client handles given by TS_Init and not yet terminated.
struct ClientTable {
  std::mutex lock;
  // A slot of 0 is free, which is why 0 is refused as a handle before the table is searched.
  uint32_t live[kMaxClients] = {};
  uint32_t next = 1;
};

ClientTable &Clients() {
  static ClientTable table;
  return table;
}

bool IsClient(uint32_t handle) {
  if (handle == 0) return false;
  ClientTable &t = Clients();
  std::lock_guard<std::mutex> guard(t.lock);
  for (uint32_t h : t.live)
    if (h == handle) return true;
  return false;
}

// Known answer of the text cipher: key 1, text "Trellis".
bool CipherPassesSelfTest() {
  const uint8_t plain[] = {'T', 'r', 'e', 'l', 'l', 'i', 's'};
  uint8_t once[sizeof plain], twice[sizeof plain];
  // Enciphering twice under one key must give the plain text back. The first result must also
  // differ from the plain text, or a cipher that merely copied its input would pass.
  trellis::ApplyTextCipher(1, plain, once, sizeof plain);
  trellis::ApplyTextCipher(1, once, twice, sizeof plain);
  return std::memcmp(once, plain, sizeof plain) != 0 &&
         std::memcmp(twice, plain, sizeof plain) == 0;
}

TS_RESULT CipherText(uint32_t flags, uint32_t key, int32_t length, const uint8_t *in,
                     uint32_t *outLength, uint8_t *out) {
  // Null buffers are accepted only with length 0. The sign has to be tested before the cast, which
  // would turn -1 into 4294967295.
  if (flags != 0 || length < 0 || (length > 0 && (!in || !out))) return TS_E_ARGUMENT;
  trellis::ApplyTextCipher(key, in, out, static_cast<uint32_t>(length));
  if (outLength) *outLength = static_cast<uint32_t>(length);
  return TS_OK;
}

TS_RESULT Unsupported(uint32_t clientHandle) {
  return IsClient(clientHandle) ? TS_E_UNSUPPORTED : TS_E_HANDLE;
}

}  // namespace

extern "C" {

TS_RESULT TS_CheckConfiguration(uint32_t flags) {
  if (flags != 0) return TS_E_ARGUMENT;
  return CipherPassesSelfTest() ? TS_OK : TS_E_SELF_TEST;
}

TS_RESULT TS_Init(uint32_t version, uint32_t bufferSizes, uint32_t *clientHandle,
                  uint32_t flags) {
  (void)bufferSizes;  // the caller's buffer sizes; this library keeps no buffers of theirs
  if (!clientHandle || (flags & ~kKnownInitFlags)) return TS_E_ARGUMENT;
  *clientHandle = 0;
  // Only the major half has to match: 0x00010005 >> 16 is 1 and is served, while 0x00020000 gives
  // 2 and is refused.
  if ((version >> 16) != TS_INTERFACE_MAJOR) return TS_E_VERSION;
  ClientTable &t = Clients();
  std::lock_guard<std::mutex> guard(t.lock);
  for (uint32_t &slot : t.live) {
    if (slot == 0) {
      // Numbers go on rising when slots are reused: once handle 1 is terminated, the next client
      // may take the same slot but gets a new number, so the old handle stays refused until the
      // counter wraps.
      slot = t.next++;
      // After 0xFFFFFFFF the counter wraps to 0, and the following call would hand out the mark of
      // a free slot as a handle.
      if (t.next == 0) t.next = 1;
      *clientHandle = slot;
      return TS_OK;
    }
  }
  return TS_E_NO_MEMORY;
}

TS_RESULT TS_Terminate(uint32_t clientHandle) {
  if (clientHandle == 0) return TS_E_HANDLE;
  ClientTable &t = Clients();
  std::lock_guard<std::mutex> guard(t.lock);
  for (uint32_t &slot : t.live) {
    if (slot == clientHandle) {
      slot = 0;
      return TS_OK;
    }
  }
  return TS_E_HANDLE;
}

TS_RESULT TS_DecryptText(uint32_t flags, uint32_t key, int32_t length, const uint8_t *in,
                         uint32_t *outLength, uint8_t *out) {
  return CipherText(flags, key, length, in, outLength, out);
}

TS_RESULT TS_EncryptText(uint32_t flags, uint32_t key, int32_t length, const uint8_t *in,
                         uint32_t *outLength, uint8_t *out) {
  return CipherText(flags, key, length, in, outLength, out);
}

#define TS_DEFINE_SERVICE(name)                                             \
  TS_RESULT name(uint32_t clientHandle, const void *request, void *reply) { \
    (void)request;                                                          \
    (void)reply;                                                            \
    return Unsupported(clientHandle);                                       \
  }
// Defines one function for each name in the header's list, so a service added there is declared
// and defined together.
TS_SERVICE_LIST(TS_DEFINE_SERVICE)
#undef TS_DEFINE_SERVICE

}  // extern "C"
