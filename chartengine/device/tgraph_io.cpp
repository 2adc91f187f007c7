// The chart file's header and record layer: the 256-byte text header, the
// record head with its optional term, and the typed read and write
// primitives. Values are little-endian (byte-order code 2); a file whose
// header gives another code is read with every number reversed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chartfile.h"
#include "kx_vzsdk.h"

namespace {

// Converts between the chart file's bytes and values in memory, for the text header and for the
// records that follow it. Numbers pass through a small local byte buffer and are assembled byte by
// byte, so reversing a file's order is a matter of the index used. Readers take the order from the
// state's bSwap, which the caller sets after reading the header; writers have one fixed order.
// Functions return 0 on success, with kShortRead for failed reads and kWriteFailed for failed
// writes.
constexpr INT32 kRecordTerm = 0x5445524D;
constexpr INT32 kHeaderSize = 256;
constexpr INT32 kFieldSize = 4;
constexpr char kTail[] = "Future Use Guys";

// Decodes n values of `width` bytes, least significant first unless `swap`.
template <typename T>
void Decode(const BYTE *bytes, T *values, INT16 n, bool swap) {
    constexpr int width = sizeof(T);
    for (INT16 i = 0; i < n; ++i) {
        UINT64 u = 0;
        for (int b = 0; b < width; ++b) {
            // The bytes 01 02 read as an INT16 give 0x0201, or 513; with swap they give 0x0102, or
            // 258.
            const int at = swap ? width - 1 - b : b;
            u |= static_cast<UINT64>(bytes[i * width + at]) << (8 * b);
        }
        // Copies the bit pattern rather than converting the number, so the same code serves REAL.
        // It takes the first bytes of u, which are its low ones on a little-endian host.
        std::memcpy(&values[i], &u, width);
    }
}

template <typename T>
void Encode(const T *values, BYTE *bytes, INT16 n) {
    constexpr int width = sizeof(T);
    for (INT16 i = 0; i < n; ++i) {
        UINT64 u = 0;
        std::memcpy(&u, &values[i], width);
        for (int b = 0; b < width; ++b) bytes[i * width + b] = static_cast<BYTE>(u >> (8 * b));
    }
}

// Works in pieces of at most 32 values so that the local buffer has a fixed size: 70 values are
// read as 32, 32 and 6. A read that fails part way leaves the pieces already decoded in the
// buffer. A count of 0 succeeds without touching the stream, even with a null buffer.
template <typename T>
INT16 ReadValues(TIFFGraphStream *state, INT16 n, T *buffer, bool swap) {
    if (!state || n < 0 || (n > 0 && !buffer)) return vzfile::kShortRead;
    if (n == 0) return 0;
    BYTE bytes[sizeof(T) * 32];
    for (INT16 done = 0; done < n;) {
        const INT16 piece = static_cast<INT16>(n - done < 32 ? n - done : 32);
        const INT32 want = static_cast<INT32>(sizeof(T)) * piece;
        if (IOread(state->stream, bytes, want) != want) return vzfile::kShortRead;
        Decode(bytes, buffer + done, piece, swap);
        done = static_cast<INT16>(done + piece);
    }
    return 0;
}

// The counterpart of ReadValues, with the same pieces. After a failure the earlier pieces are
// already in the stream.
template <typename T>
INT16 WriteValues(TIFFGraphStream *state, INT16 n, const T *data) {
    if (!state || n < 0 || (n > 0 && !data)) return vzfile::kWriteFailed;
    BYTE bytes[sizeof(T) * 32];
    for (INT16 done = 0; done < n;) {
        const INT16 piece = static_cast<INT16>(n - done < 32 ? n - done : 32);
        const INT32 want = static_cast<INT32>(sizeof(T)) * piece;
        Encode(data + done, bytes, piece);
        if (IOwrite(state->stream, bytes, want) != want) return vzfile::kWriteFailed;
        done = static_cast<INT16>(done + piece);
    }
    return 0;
}

// A number field: "%d" in 4 bytes, NUL-padded.
void PutNumber(char *field, INT32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    std::memset(field, 0, kFieldSize);
    // Four characters fill the field and leave no NUL. Longer text would lose its end, 12345
    // becoming 1234, which is why the header writer limits flags to -999 to 9999.
    std::memcpy(field, text, std::strlen(text) < kFieldSize ? std::strlen(text) : kFieldSize);
}

// Parsed inside its 4 bytes, whatever follows.
INT32 GetNumber(const char *field) {
    // The fifth byte stays zero and stops strtol, because a field of four digits runs straight
    // into the next one.
    char text[kFieldSize + 1] = {};
    std::memcpy(text, field, kFieldSize);
    return static_cast<INT32>(std::strtol(text, nullptr, 10));
}

}  // namespace

namespace vzfile {

INT16 GetTIFFGraphByteOrder() { return 2; }

// Compares with code 2 alone, so any other number, including the 0 that a field without digits
// yields, selects reversed reading.
INT16 TIFFGraphNeedsSwap(INT16 byteOrder) { return byteOrder != GetTIFFGraphByteOrder() ? 1 : 0; }

// Prepares a state for writing. A version other than 1 or 2 becomes 1 and a recordTerm other than
// 0 or 1 becomes 1, so out-of-range arguments turn terms on. Flags and bSwap are left at zero; a
// caller that needs flags sets them afterwards.
INT16 Init_TIFFGraphStream(INT16 version, INT16 recordTerm, IOStream *stream, TIFFGraphStream *state) {
    std::memset(state, 0, sizeof *state);
    std::memcpy(state->signature, "TIFFGRAPH", 10);
    state->number1 = 2;
    state->number2 = 3;
    state->byteOrder = GetTIFFGraphByteOrder();
    state->version = version <= 0 || version > 2 ? 1 : version;
    state->bRecordTerm = recordTerm < 0 || recordTerm > 1 ? 1 : recordTerm;
    state->stream = stream;
    return 0;
}

INT16 Write_TIFFGraphHeader(TIFFGraphStream *state) {
    // Flags that do not fit their 4-byte field are refused before anything
    // is written.
    if (state->flags < -999 || state->flags > 9999) return kBadValue;
    char header[kHeaderSize] = {};
    std::memcpy(header, state->signature, 9);
    const INT32 numbers[6] = {state->number1, state->number2, state->byteOrder,
                              state->version, state->bRecordTerm, state->flags};
    // Six fields of 4 bytes start at offset 10, after the 9 signature characters and a NUL: the
    // first is at 10, flags at 30, and the tail text follows at 34. The offsets in
    // Read_TIFFGraphHeader must stay the same as these.
    for (int i = 0; i < 6; ++i) PutNumber(header + 10 + kFieldSize * i, numbers[i]);
    std::memcpy(header + 34, kTail, sizeof kTail - 1);
    return IOwrite(state->stream, header, kHeaderSize) == kHeaderSize ? 0 : kWriteFailed;
}

// Because the numbers are text, they can be read before the byte order is known. bSwap is not set
// here: the caller derives it from byteOrder before reading records. A short header leaves the
// state unchanged.
INT16 Read_TIFFGraphHeader(TIFFGraphStream *state) {
    char header[kHeaderSize];
    if (IOread(state->stream, header, kHeaderSize) != kHeaderSize) return kShortRead;
    std::memset(state->signature, 0, sizeof state->signature);
    std::memcpy(state->signature, header, 9);
    state->number1 = static_cast<INT16>(GetNumber(header + 10));
    state->number2 = static_cast<INT16>(GetNumber(header + 14));
    state->byteOrder = static_cast<INT16>(GetNumber(header + 18));
    state->version = static_cast<INT16>(GetNumber(header + 22));
    state->bRecordTerm = static_cast<INT16>(GetNumber(header + 26));
    state->flags = GetNumber(header + 30);
    return 0;
}

}  // namespace vzfile

extern "C" {

// Bytes are taken as they stand, never reversed, and no terminating NUL is added.
INT16 Read_ASCII(TIFFGraphStream *state, INT16 n, void *buffer) {
    if (!state || n < 0 || (n > 0 && !buffer)) return vzfile::kShortRead;
    return n == 0 || IOread(state->stream, buffer, n) == n ? 0 : vzfile::kShortRead;
}

INT16 Read_INT16(TIFFGraphStream *state, INT16 n, INT16 *buffer) {
    // The null test guards the read of bSwap; ReadValues then refuses the null state itself.
    return ReadValues(state, n, buffer, state && state->bSwap == 1);
}
// The Swap variants reverse whatever the state says.
INT16 Read_INT16Swap(TIFFGraphStream *state, INT16 n, INT16 *buffer) { return ReadValues(state, n, buffer, true); }
INT16 Read_INT32(TIFFGraphStream *state, INT16 n, INT32 *buffer) {
    return ReadValues(state, n, buffer, state && state->bSwap == 1);
}
INT16 Read_INT32Swap(TIFFGraphStream *state, INT16 n, INT32 *buffer) { return ReadValues(state, n, buffer, true); }
INT16 Read_REAL64(TIFFGraphStream *state, INT16 n, REAL *buffer) {
    return ReadValues(state, n, buffer, state && state->bSwap == 1);
}
INT16 Read_REAL64Swap(TIFFGraphStream *state, INT16 n, REAL *buffer) { return ReadValues(state, n, buffer, true); }

// The status tells just whether four bytes could be read. A wrong value still returns 0 and shows
// in ok, so callers have to look at both.
INT16 Read_RecordTerm(TIFFGraphStream *state, INT16 *ok) {
    INT32 term = 0;
    const INT16 status = Read_INT32(state, 1, &term);
    if (ok) *ok = status == 0 && term == kRecordTerm ? 1 : 0;
    return status;
}

// Reads a record's head: the term when the file has them, then the tag and the number of data
// bytes that follow. A missing or wrong term does not stop the reading and is reported through ok.
INT16 Read_TIFF(TIFFGraphStream *state, INT16 *tag, INT16 *byteCount, INT16 *ok) {
    INT16 good = 1;
    if (state && state->bRecordTerm == 1) Read_RecordTerm(state, &good);
    if (ok) *ok = good;
    INT16 status = Read_INT16(state, 1, tag);
    if (status == 0) status = Read_INT16(state, 1, byteCount);
    return status;
}

INT16 Write_ASCII(TIFFGraphStream *state, INT16 n, const void *data) {
    if (!state || n < 0 || (n > 0 && !data)) return vzfile::kWriteFailed;
    return n == 0 || IOwrite(state->stream, data, n) == n ? 0 : vzfile::kWriteFailed;
}

INT16 Write_INT16(TIFFGraphStream *state, INT16 n, const INT16 *data) { return WriteValues(state, n, data); }
INT16 Write_INT32(TIFFGraphStream *state, INT16 n, const INT32 *data) { return WriteValues(state, n, data); }
INT16 Write_REAL64(TIFFGraphStream *state, INT16 n, const REAL *data) { return WriteValues(state, n, data); }

INT16 Write_RecordTerm(TIFFGraphStream *state) {
    const INT32 term = kRecordTerm;
    return Write_INT32(state, 1, &term);
}

// The term goes in front of the head, so it closes the record before it, and the last record needs
// a separate Write_RecordTerm. With terms on, a head takes 4 + 2 + 2 bytes. The caller must then
// write exactly byteCount bytes of data, since a reader may use that count to find the next
// record.
INT16 Write_TIFF(TIFFGraphStream *state, INT16 tag, INT16 byteCount) {
    if (state && state->bRecordTerm == 1) Write_RecordTerm(state);
    const INT16 status = Write_INT16(state, 1, &tag);
    return status ? status : Write_INT16(state, 1, &byteCount);
}

}  // extern "C"
