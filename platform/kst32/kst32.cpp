// Tagged byte streams: writer, checked loader and reader.
#include "kst32.h"

#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <new>

namespace {

constexpr uint8_t kMagic0 = 'K';
constexpr uint8_t kMagic1 = 'S';
constexpr uint32_t kHeaderSize = 10;
// Offset of the 4-byte total length. It stays zero while the stream is being written and is filled
// in by kstCloseStream, because the total is not known before.
constexpr uint32_t kLengthOffset = 6;
constexpr uint32_t kHandleTag = 0x4B535431;  // marks a live stream object

// Byte buffer that wipes every block it gives up: safe strings must not
// linger in freed memory after a grow or a destroy.
class WipingBuffer {
 public:
  WipingBuffer() = default;
  // Two owners of one block would wipe and free it twice, so the buffer cannot be copied.
  WipingBuffer(const WipingBuffer &) = delete;
  WipingBuffer &operator=(const WipingBuffer &) = delete;
  ~WipingBuffer() { Release(); }

  bool Append(const void *bytes, uint32_t count) {
    // Widened first: a sum that wraps in 32 bits would pass as room.
    if (!Reserve(uint64_t{size_} + count)) return false;
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
    return true;
  }
  // Grows by taking a fresh block, copying the bytes in use and wiping the old block, a step
  // realloc would skip when it moves data. Capacity starts at 64 and doubles: with 64 in hand, a
  // need of 70 gives 128 and a need of 300 gives exactly 300. On failure the old block and its
  // bytes are untouched.
  bool Reserve(uint64_t wanted) {
    if (wanted <= capacity_) return true;
    if (wanted > UINT32_MAX) return false;
    uint64_t grown = capacity_ ? capacity_ * 2ull : 64;
    if (grown < wanted) grown = wanted;
    // Doubling can pass what the 32-bit capacity_ holds, so growth stops at UINT32_MAX; wanted is
    // already known to fit.
    if (grown > UINT32_MAX) grown = UINT32_MAX;
    auto *fresh = static_cast<uint8_t *>(std::malloc(grown));
    if (!fresh) return false;
    if (size_) std::memcpy(fresh, data_, size_);
    // Must follow the copy, because it wipes and frees the old block. It leaves size_ alone, so
    // the count still describes the bytes just copied.
    Release();
    data_ = fresh;
    capacity_ = static_cast<uint32_t>(grown);
    return true;
  }
  void Release() {
    if (data_) {
      // Written through a volatile pointer, since a compiler may drop plain stores to memory that
      // is about to be freed.
      volatile uint8_t *p = data_;
      for (uint32_t i = 0; i < capacity_; ++i) p[i] = 0;
      std::free(data_);
    }
    data_ = nullptr;
    capacity_ = 0;
  }
  uint8_t *Data() { return data_; }
  const uint8_t *Data() const { return data_; }
  uint32_t Size() const { return size_; }
  void Keep(uint32_t size) { size_ = size; }

 private:
  uint8_t *data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

// Assembled byte by byte, so the host's byte order does not matter and p needs no alignment: the
// bytes 34 12 give 0x1234.
uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// One object serves both phases, split by closed: the write functions need it false, and the
// functions that walk or hand out the bytes need it true.
struct kstStream {
  uint32_t tag = kHandleTag;
  bool closed = false;
  uint32_t cursor = kHeaderSize;  // next item to read
  WipingBuffer bytes;
  ~kstStream() { tag = 0; }
};

namespace {

bool Live(KSTSTREAM s) { return s && s->tag == kHandleTag; }

// Zero means go on, so callers return any other result as it is. The handle is tested first,
// because closed can be read only from a real object.
int16_t Writable(KSTSTREAM s) {
  if (!Live(s)) return KST_E_ARGUMENT;
  return s->closed ? KST_E_CLOSED : KST_OK;
}

int16_t Readable(KSTSTREAM s) {
  if (!Live(s)) return KST_E_ARGUMENT;
  return s->closed ? KST_OK : KST_E_OPEN;
}

// Lays out one string item as kind, 2-byte length and bytes: a plain "abc" becomes 02 03 00 61 62
// 63. Safe strings differ only in the kind byte.
int16_t AppendString(KSTSTREAM s, uint8_t itemKind, const char *text, uint32_t length) {
  if (int16_t rc = Writable(s)) return rc;
  // A null text is accepted with length 0 and writes an empty string.
  if (!text && length) return KST_E_ARGUMENT;
  // The length field has 16 bits; without this check 65536 would be stored as 0.
  if (length > KST_MAX_STRING) return KST_E_TOO_LONG;
  uint8_t head[3] = {itemKind, 0, 0};
  Put16(head + 1, static_cast<uint16_t>(length));
  // Room for the whole item is reserved first, so the two appends below cannot fail and a lack of
  // memory never leaves a head without its string.
  if (!s->bytes.Reserve(uint64_t{s->bytes.Size()} + 3 + length)) return KST_E_NO_MEMORY;
  s->bytes.Append(head, 3);
  if (length) s->bytes.Append(text, length);
  return KST_OK;
}

// Decodes the item at offset; false when it does not fit inside limit.
// The item's size goes to size.
bool DecodeItem(const uint8_t *base, uint32_t offset, uint32_t limit, KST_ITEM *item,
                uint32_t *size) {
  // Makes sure that p[0] may be read and that limit - offset does not wrap.
  if (offset >= limit) return false;
  const uint8_t *p = base + offset;
  uint32_t room = limit - offset;
  *item = KST_ITEM{};
  switch (p[0]) {
    case KST_ITEM_END:
      item->kind = KST_ITEM_END;
      *size = 1;
      return true;
    case KST_ITEM_MARK:
      if (room < 3) return false;
      item->kind = KST_ITEM_MARK;
      item->mark = Get16(p + 1);
      *size = 3;
      return true;
    case KST_ITEM_STRING:
    case KST_ITEM_SAFE_STRING: {
      if (room < 3) return false;
      uint32_t length = Get16(p + 1);
      // Compared by subtraction, which the check above keeps from wrapping: with 10 bytes of room
      // a length of 7 fits and 8 does not.
      if (length > room - 3) return false;
      item->kind = p[0];
      item->length = length;
      item->data = reinterpret_cast<const char *>(p + 3);
      *size = 3 + length;
      return true;
    }
    case KST_ITEM_UNSIGNED:
      if (room < 5) return false;
      item->kind = KST_ITEM_UNSIGNED;
      item->value = Get32(p + 1);
      *size = 5;
      return true;
    case KST_ITEM_FLAG:
      if (room < 2 || p[1] > 1) return false;
      item->kind = KST_ITEM_FLAG;
      item->value = p[1];
      *size = 2;
      return true;
    // An unknown kind has no known size, so the walk could not step over it.
    default:
      return false;
  }
}

// A whole stream is well formed when its header is right, its stored length
// is the byte count, and its items run exactly up to one end item at the end.
bool WellFormed(const uint8_t *bytes, uint32_t length) {
  // The smallest stream is the header and the end item, 11 bytes. The check also keeps the header
  // reads below in range.
  if (length < kHeaderSize + 1) return false;
  if (bytes[0] != kMagic0 || bytes[1] != kMagic1) return false;
  if (Get32(bytes + kLengthOffset) != length) return false;
  uint32_t offset = kHeaderSize;
  // The loop must end: each decoded item moves offset by at least 1, and DecodeItem fails once
  // offset reaches length.
  for (;;) {
    KST_ITEM item;
    uint32_t size = 0;
    if (!DecodeItem(bytes, offset, length, &item, &size)) return false;
    offset += size;
    if (item.kind == KST_ITEM_END) return offset == length;
  }
}

// Item at the cursor without moving it.
int16_t PeekItem(KSTSTREAM s, KST_ITEM *item, uint32_t *size) {
  if (int16_t rc = Readable(s)) return rc;
  if (!DecodeItem(s->bytes.Data(), s->cursor, s->bytes.Size(), item, size))
    return KST_E_MALFORMED;  // cannot happen for a checked stream
  // The end item gets a result of its own, and callers then leave the cursor on it, so further
  // reads go on answering KST_E_END.
  return item->kind == KST_ITEM_END ? KST_E_END : KST_OK;
}

// Appends text to a NUL-ended line, cutting it at the capacity.
class LineWriter {
 public:
  // Needs a capacity of at least 1 for the NUL; kstFormatStream refuses 0 beforehand.
  LineWriter(char *buffer, uint32_t capacity) : buffer_(buffer), capacity_(capacity) {
    buffer_[0] = '\0';
  }
  void Add(const char *text, size_t length) {
    // One byte is held back for the NUL: a capacity of 4 takes three characters.
    for (size_t i = 0; i < length && used_ + 1 < capacity_; ++i) buffer_[used_++] = text[i];
    buffer_[used_] = '\0';
  }
  void Add(const char *text) { Add(text, std::strlen(text)); }
  void AddNumber(const char *format, unsigned value) {
    // Enough for the formats used here: a space and 4294967295 take 12 bytes with the NUL.
    char digits[16];
    std::snprintf(digits, sizeof digits, format, value);
    Add(digits);
  }

 private:
  char *buffer_;
  uint32_t capacity_;
  uint32_t used_ = 0;
};

}  // namespace

extern "C" {

int16_t kstCreateStream(KSTSTREAM *stream, uint16_t kind, uint16_t version) {
  if (!stream) return KST_E_ARGUMENT;
  *stream = nullptr;
  auto *s = new (std::nothrow) kstStream;
  if (!s) return KST_E_NO_MEMORY;
  uint8_t head[kHeaderSize] = {kMagic0, kMagic1};
  Put16(head + 2, kind);
  Put16(head + 4, version);
  if (!s->bytes.Append(head, kHeaderSize)) {
    delete s;
    return KST_E_NO_MEMORY;
  }
  *stream = s;
  return KST_OK;
}

int16_t kstWriteMark(KSTSTREAM stream, uint16_t mark) {
  if (int16_t rc = Writable(stream)) return rc;
  uint8_t item[3] = {KST_ITEM_MARK, 0, 0};
  Put16(item + 1, mark);
  return stream->bytes.Append(item, 3) ? KST_OK : KST_E_NO_MEMORY;
}

int16_t kstWriteUserMark(KSTSTREAM stream, uint16_t mark) { return kstWriteMark(stream, mark); }

int16_t kstWriteUnsigned(KSTSTREAM stream, uint32_t number) {
  if (int16_t rc = Writable(stream)) return rc;
  uint8_t item[5] = {KST_ITEM_UNSIGNED};
  Put32(item + 1, number);
  return stream->bytes.Append(item, 5) ? KST_OK : KST_E_NO_MEMORY;
}

int16_t kstWriteFlag(KSTSTREAM stream, uint16_t flag) {
  if (int16_t rc = Writable(stream)) return rc;
  if (flag > 1) return KST_E_ARGUMENT;
  uint8_t item[2] = {KST_ITEM_FLAG, static_cast<uint8_t>(flag)};
  return stream->bytes.Append(item, 2) ? KST_OK : KST_E_NO_MEMORY;
}

int16_t kstWriteString(KSTSTREAM stream, const char *text) {
  if (!text) return KST_E_ARGUMENT;
  size_t length = std::strlen(text);
  // Tested on the full size_t, because the cast below would turn a length of 2^32 + 5 into 5. A
  // bad handle still wins over a long text.
  if (length > KST_MAX_STRING) return Live(stream) ? KST_E_TOO_LONG : KST_E_ARGUMENT;
  return AppendString(stream, KST_ITEM_STRING, text, static_cast<uint32_t>(length));
}

// The caller gives the length, so the bytes may hold NULs, where kstWriteString would stop.
int16_t kstWriteStringN(KSTSTREAM stream, const char *bytes, uint32_t length) {
  return AppendString(stream, KST_ITEM_STRING, bytes, length);
}

int16_t kstWriteSafeString(KSTSTREAM stream, const char *text) {
  if (!text) return KST_E_ARGUMENT;
  size_t length = std::strlen(text);
  if (length > KST_MAX_STRING) return Live(stream) ? KST_E_TOO_LONG : KST_E_ARGUMENT;
  return AppendString(stream, KST_ITEM_SAFE_STRING, text, static_cast<uint32_t>(length));
}

int16_t kstCloseStream(KSTSTREAM stream) {
  if (int16_t rc = Writable(stream)) return rc;
  const uint8_t end = KST_ITEM_END;
  // When this fails the stream stays open and unchanged, so closing can be tried again.
  if (!stream->bytes.Append(&end, 1)) return KST_E_NO_MEMORY;
  // Taken after the end item is in, so that it is counted: a stream without items stores 11.
  Put32(stream->bytes.Data() + kLengthOffset, stream->bytes.Size());
  stream->closed = true;
  stream->cursor = kHeaderSize;
  return KST_OK;
}

int16_t kstDestroyStream(KSTSTREAM stream) {
  if (!Live(stream)) return KST_E_ARGUMENT;
  delete stream;
  return KST_OK;
}

// Lends the stream's own bytes. A closed stream no longer grows, so the pointer holds until the
// stream is destroyed.
int16_t kstGetBytes(KSTSTREAM stream, const uint8_t **bytes, uint32_t *length) {
  if (!bytes || !length) return KST_E_ARGUMENT;
  if (int16_t rc = Readable(stream)) return rc;
  *bytes = stream->bytes.Data();
  *length = stream->bytes.Size();
  return KST_OK;
}

void *kstGetData(KSTSTREAM stream) {
  if (Readable(stream) != KST_OK) return nullptr;
  void *copy = std::malloc(stream->bytes.Size());
  if (copy) std::memcpy(copy, stream->bytes.Data(), stream->bytes.Size());
  return copy;
}

void kstFreeData(void *data) { std::free(data); }

int16_t kstLoadStream(KSTSTREAM *stream, const void *bytes, uint32_t length) {
  if (!stream) return KST_E_ARGUMENT;
  *stream = nullptr;
  if (!bytes) return KST_E_ARGUMENT;
  // Checked before anything is allocated or copied.
  if (!WellFormed(static_cast<const uint8_t *>(bytes), length)) return KST_E_MALFORMED;
  auto *s = new (std::nothrow) kstStream;
  if (!s) return KST_E_NO_MEMORY;
  if (!s->bytes.Append(bytes, length)) {
    delete s;
    return KST_E_NO_MEMORY;
  }
  // The loaded bytes already hold their end item and length, so the stream starts out closed, with
  // the cursor on its first item.
  s->closed = true;
  *stream = s;
  return KST_OK;
}

// Works on an open stream too, since kstCreateStream writes the header before it hands out the
// handle. Either output may be null.
int16_t kstGetKind(KSTSTREAM stream, uint16_t *kind, uint16_t *version) {
  if (!Live(stream)) return KST_E_ARGUMENT;
  if (kind) *kind = Get16(stream->bytes.Data() + 2);
  if (version) *version = Get16(stream->bytes.Data() + 4);
  return KST_OK;
}

int16_t kstRewind(KSTSTREAM stream) {
  if (int16_t rc = Readable(stream)) return rc;
  stream->cursor = kHeaderSize;
  return KST_OK;
}

int16_t kstNextItem(KSTSTREAM stream, KST_ITEM *item) {
  if (!item) return KST_E_ARGUMENT;
  uint32_t size = 0;
  int16_t rc = PeekItem(stream, item, &size);
  if (rc == KST_OK) stream->cursor += size;
  return rc;
}

int16_t kstReadMark(KSTSTREAM stream, uint16_t *mark) {
  if (!mark) return KST_E_ARGUMENT;
  KST_ITEM item;
  uint32_t size = 0;
  if (int16_t rc = PeekItem(stream, &item, &size)) return rc;
  if (item.kind != KST_ITEM_MARK) return KST_E_ITEM;
  *mark = item.mark;
  stream->cursor += size;
  return KST_OK;
}

int16_t kstReadString(KSTSTREAM stream, char *buffer, uint32_t capacity, uint32_t *length,
                      int32_t *safe) {
  if (!buffer) return KST_E_ARGUMENT;
  KST_ITEM item;
  uint32_t size = 0;
  if (int16_t rc = PeekItem(stream, &item, &size)) return rc;
  if (item.kind != KST_ITEM_STRING && item.kind != KST_ITEM_SAFE_STRING) return KST_E_ITEM;
  // An equal capacity is too small as well, because of the NUL: a string of 5 bytes needs 6.
  if (capacity <= item.length) return KST_E_SPACE;
  std::memcpy(buffer, item.data, item.length);
  buffer[item.length] = '\0';
  if (length) *length = item.length;
  if (safe) *safe = item.kind == KST_ITEM_SAFE_STRING;
  // Moved last, so a caller told KST_E_SPACE can come back for the same item with a larger buffer.
  stream->cursor += size;
  return KST_OK;
}

// A stream of kind 7, version 2, with mark 5, the string abc and a set flag reads: kind 7 v2: #5
// "abc" ?1
int16_t kstFormatStream(KSTSTREAM stream, char *buffer, uint32_t capacity) {
  if (!buffer || !capacity) return KST_E_ARGUMENT;
  // Leaves a valid empty line even when the stream is refused below.
  buffer[0] = '\0';
  if (int16_t rc = Readable(stream)) return rc;
  uint16_t kind = 0, version = 0;
  kstGetKind(stream, &kind, &version);
  LineWriter out(buffer, capacity);
  out.AddNumber("kind %u", kind);
  out.AddNumber(" v%u:", version);
  const uint8_t *base = stream->bytes.Data();
  // Walks with an offset of its own, so formatting does not move the reader's cursor.
  for (uint32_t offset = kHeaderSize, size = 0;; offset += size) {
    KST_ITEM item;
    if (!DecodeItem(base, offset, stream->bytes.Size(), &item, &size) ||
        item.kind == KST_ITEM_END)
      break;
    if (item.kind == KST_ITEM_MARK) {
      out.AddNumber(" #%u", item.mark);
    } else if (item.kind == KST_ITEM_UNSIGNED) {
      out.AddNumber(" %u", item.value);
    } else if (item.kind == KST_ITEM_FLAG) {
      out.AddNumber(" ?%u", item.value);
    } else if (item.kind == KST_ITEM_SAFE_STRING) {
      // The mask has a fixed width, so it does not give away the length either.
      out.Add(" \"********\"");
    } else {
      out.Add(" \"");
      out.Add(item.data, item.length);
      out.Add("\"");
    }
  }
  return KST_OK;
}

}  // extern "C"
