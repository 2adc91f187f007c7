// Length-prefixed strings (a length byte, then up to 255 characters) and
// case-insensitive comparison.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "kx_vzsdk.h"

namespace {

// Converts between C strings and length-prefixed strings, joins and compares them, and clones C
// strings on the heap. Byte 0 of a prefixed string holds its length, so copying works from that
// count, not from a terminator. The functions share no state.
constexpr char kModule[] = "Com_str";
constexpr size_t kMaxPString = 255;

int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

}  // namespace

extern "C" {

// At most n - 1 characters are compared, stopping at the end of a.
INT16 strncmpi(const char *a, const char *b, INT16 n) {
    int diff = 0;
    for (INT16 i = 0; i < n - 1; ++i) {
        diff = Lower(a[i]) - Lower(b[i]);
        if (diff != 0 || a[i] == '\0') break;
    }
    return static_cast<INT16>(diff);
}

INT16 StrCmpI(const char *a, const char *b) {
    for (size_t i = 0;; ++i) {
        const int diff = Lower(a[i]) - Lower(b[i]);
        if (diff != 0 || a[i] == '\0') return static_cast<INT16>(diff);
    }
}

unsigned char *pstrcpy(unsigned char *dst, const unsigned char *src) {
    // The extra byte is the length itself: a string of 3 characters moves 4 bytes.
    std::memmove(dst, src, static_cast<size_t>(src[0]) + 1);
    return dst;
}

unsigned char *pstrcat(unsigned char *dst, const unsigned char *src) {
    // Text past 255 characters is cut: with 250 in dst and 10 in src, 5 are taken and the length
    // becomes 255.
    const size_t take = std::min<size_t>(src[0], kMaxPString - dst[0]);
    std::memmove(dst + 1 + dst[0], src + 1, take);
    dst[0] = static_cast<unsigned char>(dst[0] + take);
    return dst;
}

INT16 pstrcmp(const unsigned char *a, const unsigned char *b) {
    const size_t n = std::min(a[0], b[0]);
    return static_cast<INT16>(std::strncmp(reinterpret_cast<const char *>(a + 1),
                                           reinterpret_cast<const char *>(b + 1), n));
}

// Compares the same min(length a, length b) characters as pstrcmp.
INT16 pstrcmpi(const unsigned char *a, const unsigned char *b) {
    const INT16 n = std::min(a[0], b[0]);
    // strncmpi compares one character fewer than its count, so 1 is added; the largest count, 256,
    // still fits an INT16.
    return strncmpi(reinterpret_cast<const char *>(a + 1), reinterpret_cast<const char *>(b + 1),
                    static_cast<INT16>(n + 1));
}

unsigned char *c2pcpy(unsigned char *dst, const char *src) {
    const size_t n = strnlen(src, kMaxPString);
    std::memmove(dst + 1, src, n);
    // Stored after the move, so converting a string within its own buffer does not lose the first
    // character.
    dst[0] = static_cast<unsigned char>(n);
    return dst;
}

char *p2ccpy(char *dst, const unsigned char *src) {
    // Read before the move, which overwrites the length byte when dst is src.
    const size_t n = src[0];
    std::memmove(dst, src + 1, n);
    dst[n] = '\0';
    return dst;
}

char *AllocCloneStr(const char *text) {
    if (!_FailNIL(const_cast<char *>(text), "text", kModule, __LINE__)) return nullptr;
    const size_t n = std::strlen(text) + 1;
    if (n > static_cast<size_t>(INT32_MAX - 16)) return nullptr;
    // The caller owns the copy and releases it with FreeCloneStr.
    auto *copy = static_cast<char *>(_AllocPtr(static_cast<INT32>(n), kModule, __LINE__));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

void FreeCloneStr(char *text) { _FreePtr(text, kModule, __LINE__); }

}  // extern "C"
