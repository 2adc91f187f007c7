// libFuzzer target for the tagged byte-stream loader and reader: any bytes
// are loaded as a stream, and again with the header's magic and length
// field made right so that the item checks are reached; every loaded stream
// is walked, read into small buffers, formatted, and written again item by
// item, which must give back its bytes. It must never crash, leak, overrun
// or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kst32.h"

namespace {

// Walks the items, then reads them again as marks and strings; buffers
// smaller than a string must be refused without consuming the item.
void Read(KSTSTREAM s) {
  uint16_t kind = 0, version = 0;
  kstGetKind(s, &kind, &version);
  KST_ITEM item;
  while (kstNextItem(s, &item) == KST_OK) {
  }
  kstRewind(s);
  for (;;) {
    uint16_t mark = 0;
    if (kstReadMark(s, &mark) == KST_OK)
      continue;
    char small[4], large[64];
    uint32_t length = 0;
    int32_t safe = 0;
    int16_t rc = kstReadString(s, small, sizeof small, &length, &safe);
    if (rc == KST_E_SPACE)
      rc = kstReadString(s, large, sizeof large, &length, &safe);
    if (rc == KST_E_SPACE)
      rc = kstNextItem(s, &item);
    if (rc != KST_OK)
      break;
  }
  char line[32];
  kstFormatStream(s, line, sizeof line);
  char one[1];
  kstFormatStream(s, one, sizeof one);
  const uint8_t *bytes = nullptr;
  uint32_t size = 0;
  kstGetBytes(s, &bytes, &size);
}

// The writer, fed the loaded items, must make the very same bytes.
void Rewrite(KSTSTREAM loaded) {
  uint16_t kind = 0, version = 0;
  kstGetKind(loaded, &kind, &version);
  KSTSTREAM copy = nullptr;
  if (kstCreateStream(&copy, kind, version) != KST_OK)
    std::abort();
  kstRewind(loaded);
  KST_ITEM item;
  // A safe string is written up to its first NUL: with one there the
  // copy is shorter, and only the walk is checked.
  bool whole = true;
  while (kstNextItem(loaded, &item) == KST_OK) {
    if (item.kind == KST_ITEM_MARK) {
      kstWriteMark(copy, item.mark);
    } else if (item.kind == KST_ITEM_STRING) {
      kstWriteStringN(copy, item.data, item.length);
    } else if (item.kind == KST_ITEM_UNSIGNED) {
      kstWriteUnsigned(copy, item.value);
    } else if (item.kind == KST_ITEM_FLAG) {
      // A loaded flag is 0 or 1: anything else would have failed the load.
      if (kstWriteFlag(copy, static_cast<uint16_t>(item.value)) != KST_OK)
        std::abort();
    } else {
      std::string text(item.data, item.length);
      whole = whole && text.find('\0') == std::string::npos;
      kstWriteSafeString(copy, text.c_str());
    }
  }
  kstCloseStream(copy);
  const uint8_t *a = nullptr, *b = nullptr;
  uint32_t na = 0, nb = 0;
  kstGetBytes(loaded, &a, &na);
  kstGetBytes(copy, &b, &nb);
  if (whole && (na != nb || std::memcmp(a, b, na) != 0))
    std::abort();
  kstDestroyStream(copy);
}

void LoadAndRead(const uint8_t *data, size_t size) {
  KSTSTREAM s = nullptr;
  // An exactly sized heap copy lets the address checker see any overrun.
  std::vector<uint8_t> copy(data, data + size);
  if (kstLoadStream(&s, copy.data(), static_cast<uint32_t>(size)) == KST_OK) {
    Read(s);
    Rewrite(s);
    kstDestroyStream(s);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  LoadAndRead(data, size);
  if (size < 10)
    return 0;
  std::vector<uint8_t> fixed(data, data + size);
  fixed[0] = 'K';
  fixed[1] = 'S';
  for (int i = 0; i < 4; ++i)
    fixed[6 + i] = static_cast<uint8_t>(size >> (8 * i));
  LoadAndRead(fixed.data(), fixed.size());
  return 0;
}
