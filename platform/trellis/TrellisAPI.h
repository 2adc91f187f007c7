/* TrellisAPI: the product's authentication library.
 *
 * The converter imports TS_DecryptText for the enciphered strings of
 * parameter blocks and binds the whole library again at run time, calling
 * TS_CheckConfiguration, TS_Init and TS_Terminate. The text cipher is
 * ChaCha20 (RFC 8439) under a 256-bit key grown from the 32-bit text key the
 * caller passes; the nonce is made from the text length, so the cipher keeps
 * lengths: an enciphered text is as long as its plain text.
 *
 * Every entry point returns a 32-bit status, TS_OK (0) for success.
 */
#ifndef TRELLISAPI_H
#define TRELLISAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TRELLIS_BUILD)
#define TS_API __attribute__((visibility("default")))
#else
#define TS_API
#endif

enum {
  TS_OK = 0,
  TS_E_ARGUMENT = 1,     /* null pointer, negative length or unknown flag */
  TS_E_VERSION = 2,      /* TS_Init: interface version not served */
  TS_E_HANDLE = 3,       /* not a client handle from TS_Init */
  TS_E_UNSUPPORTED = 4,  /* the service is not offered by this library */
  TS_E_SELF_TEST = 5,    /* the cipher failed its known-answer check */
  TS_E_NO_MEMORY = 6
};

/* TS_Init: version word = major in the high half, minor in the low half. */
#define TS_INTERFACE_MAJOR 1u
/* TS_Init flags. */
#define TS_INIT_SERVER_PROCESS 0x00000001u
#define TS_INIT_NO_DIALOGS 0x20000000u

typedef int32_t TS_RESULT;

/* Client life cycle and configuration */
TS_API TS_RESULT TS_CheckConfiguration(uint32_t flags);
TS_API TS_RESULT TS_Init(uint32_t version, uint32_t bufferSizes, uint32_t *clientHandle,
                         uint32_t flags);
TS_API TS_RESULT TS_Terminate(uint32_t clientHandle);

/* Text cipher: flags must be 0; out receives length bytes; outLength (may be
 * null) receives the number of bytes written. */
TS_API TS_RESULT TS_DecryptText(uint32_t flags, uint32_t key, int32_t length, const uint8_t *in,
                                uint32_t *outLength, uint8_t *out);
TS_API TS_RESULT TS_EncryptText(uint32_t flags, uint32_t key, int32_t length, const uint8_t *in,
                                uint32_t *outLength, uint8_t *out);

/* Services of the full product that this library does not offer: each checks
 * the client handle and answers TS_E_UNSUPPORTED (TS_E_HANDLE for a handle
 * TS_Init did not give). */
#define TS_SERVICE_LIST(X)                                                            \
  X(TS_AuthenticateUser) X(TS_AuthenticateOSUser) X(TS_GetTicketCubePassword)         \
  X(TS_GetTicketDatabaseSignon) X(TS_ValidateTicket) X(TSA_FindUserInfo2)             \
  X(TSA_FindUserClassInfo) X(TS_GetDefaultNamespace) X(TSA_FindUserUserClassCount)    \
  X(TSA_FindUserUserClassList) X(TS_CreateFromImage) X(TS_DetermineAccess)            \
  X(TS_FreeHandle) X(TS_GetRuntimeConfigSize) X(TS_GetRuntimeConfig)                  \
  X(TSA_SetTicketCookiesOnLogout) X(TS_ValidateTicket2) X(TS_FreeResult)              \
  X(TS_SetTicketDatabaseSignon)
#define TS_DECLARE_SERVICE(name) \
  TS_API TS_RESULT name(uint32_t clientHandle, const void *request, void *reply);
TS_SERVICE_LIST(TS_DECLARE_SERVICE)
#undef TS_DECLARE_SERVICE

#ifdef __cplusplus
}
#endif

#endif /* TRELLISAPI_H */
