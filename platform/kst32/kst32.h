/* kst32: tagged byte streams.
 *
 * A stream is a sequence of items: user marks (16-bit numbers chosen by the
 * stream's user), strings and safe strings. A writer creates a stream, adds
 * items and closes it; a reader walks the items of a closed stream, or of
 * one rebuilt from its bytes with kstLoadStream (which checks every length
 * before any item is handed out).
 *
 * Safe strings carry secrets (passwords). The library never shows their
 * bytes in kstFormatStream and wipes every buffer that held them when the
 * stream is destroyed.
 *
 * Encoding (all numbers little-endian):
 *   offset 0  2 bytes  'K' 'S'
 *   offset 2  2 bytes  stream kind
 *   offset 4  2 bytes  stream version
 *   offset 6  4 bytes  total length of the stream, header and end item included
 *   offset 10 items:   1 = mark (2 bytes), 2 = string (2-byte length, bytes),
 *                      3 = safe string (2-byte length, bytes), 4 = unsigned
 *                      (4 bytes), 5 = flag (1 byte, 0 or 1), 0 = end (last byte)
 *
 * kstGetData hands the bytes of a closed stream over to its caller as one
 * block of its own (the header's length field tells its size). The stream
 * keeps its own copy: the writer still destroys the stream, and whoever ends
 * up holding the block (the data server, for a driver's list) releases it
 * with kstFreeData.
 */
#ifndef KST32_H
#define KST32_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KST32_BUILD)
#define KST_API __attribute__((visibility("default")))
#else
#define KST_API
#endif

typedef struct kstStream *KSTSTREAM;

/* Results: 16-bit, 0 for success. */
enum {
  KST_OK = 0,
  KST_E_ARGUMENT = 1,  /* null stream or argument */
  KST_E_CLOSED = 2,    /* writing to a closed stream */
  KST_E_OPEN = 3,      /* reading a stream that is still being written */
  KST_E_MALFORMED = 4, /* bytes that are not a well-formed stream */
  KST_E_END = 5,       /* no further item */
  KST_E_TOO_LONG = 6,  /* string longer than KST_MAX_STRING */
  KST_E_NO_MEMORY = 7,
  KST_E_ITEM = 8,      /* the next item is not of the kind asked for */
  KST_E_SPACE = 9      /* the caller's buffer is too small */
};

enum { KST_MAX_STRING = 65535 };

/* Item kinds, as kstNextItem reports them. */
enum {
  KST_ITEM_END = 0,
  KST_ITEM_MARK = 1,
  KST_ITEM_STRING = 2,
  KST_ITEM_SAFE_STRING = 3,
  KST_ITEM_UNSIGNED = 4,
  KST_ITEM_FLAG = 5
};

typedef struct {
  uint16_t kind;       /* KST_ITEM_... */
  uint16_t mark;       /* the mark, for KST_ITEM_MARK */
  uint32_t length;     /* string length in bytes, for the two string kinds */
  const char *data;    /* string bytes (not NUL-ended), valid until the stream is destroyed */
  uint32_t value;      /* the number, for KST_ITEM_UNSIGNED and KST_ITEM_FLAG */
} KST_ITEM;

/* Writing */
KST_API int16_t kstCreateStream(KSTSTREAM *stream, uint16_t kind, uint16_t version);
KST_API int16_t kstWriteMark(KSTSTREAM stream, uint16_t mark);
KST_API int16_t kstWriteString(KSTSTREAM stream, const char *text);
KST_API int16_t kstWriteStringN(KSTSTREAM stream, const char *bytes, uint32_t length);
KST_API int16_t kstWriteSafeString(KSTSTREAM stream, const char *text);
/* The same as kstWriteMark, under the name list writers use. */
KST_API int16_t kstWriteUserMark(KSTSTREAM stream, uint16_t mark);
KST_API int16_t kstWriteUnsigned(KSTSTREAM stream, uint32_t number);
/* flag must be 0 or 1 (KST_E_ARGUMENT otherwise). */
KST_API int16_t kstWriteFlag(KSTSTREAM stream, uint16_t flag);
KST_API int16_t kstCloseStream(KSTSTREAM stream);
KST_API int16_t kstDestroyStream(KSTSTREAM stream);

/* The bytes of a closed stream. */
KST_API int16_t kstGetBytes(KSTSTREAM stream, const uint8_t **bytes, uint32_t *length);
/* A copy of the bytes of a closed stream, owned by the caller (null for a
 * stream that is not closed or out of memory); released with kstFreeData. */
KST_API void *kstGetData(KSTSTREAM stream);
KST_API void kstFreeData(void *data);
/* A closed stream rebuilt from bytes; the bytes are copied and checked whole. */
KST_API int16_t kstLoadStream(KSTSTREAM *stream, const void *bytes, uint32_t length);

/* Reading a closed stream. */
KST_API int16_t kstGetKind(KSTSTREAM stream, uint16_t *kind, uint16_t *version);
KST_API int16_t kstRewind(KSTSTREAM stream);
/* Fills item with the next item; KST_E_END (item kind KST_ITEM_END) at the end. */
KST_API int16_t kstNextItem(KSTSTREAM stream, KST_ITEM *item);
/* The next item must be a mark (KST_E_ITEM otherwise, nothing consumed). */
KST_API int16_t kstReadMark(KSTSTREAM stream, uint16_t *mark);
/* The next item must be a string or safe string; copied NUL-ended into buffer.
 * KST_E_SPACE when capacity <= its length; nothing is consumed on failure.
 * safe (may be null) receives 1 for a safe string. */
KST_API int16_t kstReadString(KSTSTREAM stream, char *buffer, uint32_t capacity,
                              uint32_t *length, int32_t *safe);

/* A one-line description of the stream for traces, NUL-ended and cut to
 * capacity: marks and strings as they are, safe strings as "********". */
KST_API int16_t kstFormatStream(KSTSTREAM stream, char *buffer, uint32_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* KST32_H */
