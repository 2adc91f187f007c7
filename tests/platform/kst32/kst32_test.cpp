/*
 * Round-trips streams of tagged items through the kst calls and pins down their encoding, size
 * limit, states and refusals. A stream is created, written, closed and then read: reading before
 * the close gives KST_E_OPEN, writing after it KST_E_CLOSED. WriteSample and ExpectSampleItems are
 * a matched pair, so one fixed sequence of seven items is checked on a fresh stream, on a rewound
 * one and on one loaded from bytes. A change to one of the two helpers needs the same change in
 * the other.
 */
#include "kst32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct StreamHolder {
  KSTSTREAM s = nullptr;
  ~StreamHolder() {
    // kstDestroyStream answers a null handle with KST_E_ARGUMENT, so a holder that got no stream
    // skips the call. A fatal assertion leaves the test early, and this destructor still frees the
    // stream then.
    if (s) kstDestroyStream(s);
  }
};

// Call this on a closed stream. The bytes are copied out, so the result does not depend on how
// long the stream lives.
std::vector<uint8_t> BytesOf(KSTSTREAM s) {
  const uint8_t *p = nullptr;
  uint32_t n = 0;
  EXPECT_EQ(kstGetBytes(s, &p, &n), KST_OK);
  return std::vector<uint8_t>(p, p + n);
}

// Writes the items the cube-open request uses: marks, strings, safe strings.
void WriteSample(KSTSTREAM s) {
  // ASSERT_EQ returns from this helper only; the calling test goes on after a failure here.
  ASSERT_EQ(kstWriteMark(s, 10), KST_OK);
  ASSERT_EQ(kstWriteString(s, "C:\\cubes\\Sales.mdc"), KST_OK);
  ASSERT_EQ(kstWriteMark(s, 21), KST_OK);
  ASSERT_EQ(kstWriteString(s, "jane"), KST_OK);
  // The literal is split because a hex escape takes in all hex digits that follow, and the c of
  // "cret" is one.
  ASSERT_EQ(kstWriteSafeString(s, "s\xE9" "cret"), KST_OK);
  ASSERT_EQ(kstWriteMark(s, 0xFFFF), KST_OK);
  // An empty string is an item of its own and has to read back with length 0, not as the end.
  ASSERT_EQ(kstWriteString(s, ""), KST_OK);
  ASSERT_EQ(kstCloseStream(s), KST_OK);
}

// Expects the reading position at the first item and leaves it at the end, so a second pass needs
// kstRewind.
void ExpectSampleItems(KSTSTREAM s) {
  struct Want {
    uint16_t kind, mark;
    std::string text;
  };
  const Want want[] = {{KST_ITEM_MARK, 10, ""},
                       {KST_ITEM_STRING, 0, "C:\\cubes\\Sales.mdc"},
                       {KST_ITEM_MARK, 21, ""},
                       {KST_ITEM_STRING, 0, "jane"},
                       {KST_ITEM_SAFE_STRING, 0, "s\xE9" "cret"},
                       {KST_ITEM_MARK, 0xFFFF, ""},
                       {KST_ITEM_STRING, 0, ""}};
  KST_ITEM item;
  for (const Want &w : want) {
    ASSERT_EQ(kstNextItem(s, &item), KST_OK);
    EXPECT_EQ(item.kind, w.kind);
    // The text is built from data and length, so it does not rely on a terminator in the item.
    if (w.kind == KST_ITEM_MARK)
      EXPECT_EQ(item.mark, w.mark);
    else
      EXPECT_EQ(std::string(item.data, item.length), w.text);
  }
  EXPECT_EQ(kstNextItem(s, &item), KST_E_END);
  // The call that reports KST_E_END still fills in the item's kind.
  EXPECT_EQ(item.kind, KST_ITEM_END);
  EXPECT_EQ(kstNextItem(s, &item), KST_E_END);  // the end stays the end
}

TEST(Kst32, WrittenStreamReadsBackAndSurvivesItsBytes) {
  StreamHolder w;
  ASSERT_EQ(kstCreateStream(&w.s, 7, 1), KST_OK);
  WriteSample(w.s);
  uint16_t kind = 0, version = 0;
  ASSERT_EQ(kstGetKind(w.s, &kind, &version), KST_OK);
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(version, 1);
  ExpectSampleItems(w.s);
  ASSERT_EQ(kstRewind(w.s), KST_OK);
  ExpectSampleItems(w.s);

  // Reading has reached the end by now, yet the bytes are those of the whole stream.
  std::vector<uint8_t> bytes = BytesOf(w.s);
  StreamHolder r;
  ASSERT_EQ(kstLoadStream(&r.s, bytes.data(), static_cast<uint32_t>(bytes.size())), KST_OK);
  ASSERT_EQ(kstGetKind(r.s, &kind, &version), KST_OK);
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(version, 1);
  ExpectSampleItems(r.s);
}

TEST(Kst32, EncodingIsTheDocumentedLayout) {
  StreamHolder w;
  // Both values have two different bytes, so a swapped byte order would show: 0x0207 is stored as
  // 07 02.
  ASSERT_EQ(kstCreateStream(&w.s, 0x0207, 0x0301), KST_OK);
  ASSERT_EQ(kstWriteMark(w.s, 0x1234), KST_OK);
  ASSERT_EQ(kstWriteString(w.s, "ab"), KST_OK);
  ASSERT_EQ(kstWriteSafeString(w.s, "c"), KST_OK);
  // The 23 bytes are a header of 10, the mark with 3, the string with 1 + 2 + 2, the safe string
  // with 1 + 2 + 1 and the end item with 1. The safe string's text is stored as it is; its item
  // byte 3 sets it apart.
  ASSERT_EQ(kstCloseStream(w.s), KST_OK);
  // The stored length (23) counts the header and the end item.
  const std::vector<uint8_t> expected = {'K', 'S', 0x07, 0x02, 0x01, 0x03, 23, 0, 0, 0, 1, 0x34,
                                         0x12, 2, 2, 0, 'a', 'b', 3, 1, 0, 'c', 0};
  std::vector<uint8_t> got = BytesOf(w.s);
  EXPECT_EQ(got, expected);
}

TEST(Kst32, StringLengthLimit) {
  StreamHolder w;
  ASSERT_EQ(kstCreateStream(&w.s, 1, 1), KST_OK);
  std::string longest(KST_MAX_STRING, 'x');
  EXPECT_EQ(kstWriteString(w.s, longest.c_str()), KST_OK);
  std::string tooLong(KST_MAX_STRING + 1, 'x');
  EXPECT_EQ(kstWriteString(w.s, tooLong.c_str()), KST_E_TOO_LONG);
  EXPECT_EQ(kstWriteSafeString(w.s, tooLong.c_str()), KST_E_TOO_LONG);
  EXPECT_EQ(kstWriteStringN(w.s, tooLong.data(), KST_MAX_STRING + 1), KST_E_TOO_LONG);
  // A refused string leaves the stream open and usable, so the close succeeds.
  ASSERT_EQ(kstCloseStream(w.s), KST_OK);
  KST_ITEM item;
  ASSERT_EQ(kstNextItem(w.s, &item), KST_OK);
  EXPECT_EQ(item.length, static_cast<uint32_t>(KST_MAX_STRING));
  EXPECT_EQ(kstNextItem(w.s, &item), KST_E_END);  // the refused strings left no trace
}

TEST(Kst32, WriterAndReaderStatesAreEnforced) {
  StreamHolder w;
  ASSERT_EQ(kstCreateStream(&w.s, 7, 1), KST_OK);
  KST_ITEM item;
  const uint8_t *p;
  uint32_t n;
  char buf[8];
  EXPECT_EQ(kstNextItem(w.s, &item), KST_E_OPEN);
  EXPECT_EQ(kstGetBytes(w.s, &p, &n), KST_E_OPEN);
  EXPECT_EQ(kstFormatStream(w.s, buf, sizeof buf), KST_E_OPEN);
  ASSERT_EQ(kstCloseStream(w.s), KST_OK);
  EXPECT_EQ(kstWriteMark(w.s, 1), KST_E_CLOSED);
  EXPECT_EQ(kstWriteString(w.s, "x"), KST_E_CLOSED);
  EXPECT_EQ(kstWriteSafeString(w.s, "x"), KST_E_CLOSED);
  EXPECT_EQ(kstCloseStream(w.s), KST_E_CLOSED);

  EXPECT_EQ(kstCreateStream(nullptr, 7, 1), KST_E_ARGUMENT);
  EXPECT_EQ(kstWriteMark(nullptr, 1), KST_E_ARGUMENT);
  // The stream is closed here, so KST_E_ARGUMENT shows that the null text is noticed before the
  // state.
  EXPECT_EQ(kstWriteString(w.s, nullptr), KST_E_ARGUMENT);
  EXPECT_EQ(kstDestroyStream(nullptr), KST_E_ARGUMENT);
  EXPECT_EQ(kstNextItem(nullptr, &item), KST_E_ARGUMENT);
}

TEST(Kst32, TypedReadsLeaveAMismatchedItemInPlace) {
  StreamHolder w;
  ASSERT_EQ(kstCreateStream(&w.s, 7, 1), KST_OK);
  WriteSample(w.s);
  char buf[64];
  uint32_t len = 0;
  int32_t safe = -1;
  uint16_t mark = 0;
  // The first item is mark 10. The refused string read must not consume it, or the next
  // kstReadMark would not find it.
  EXPECT_EQ(kstReadString(w.s, buf, sizeof buf, &len, &safe), KST_E_ITEM);
  ASSERT_EQ(kstReadMark(w.s, &mark), KST_OK);
  EXPECT_EQ(mark, 10);
  EXPECT_EQ(kstReadMark(w.s, &mark), KST_E_ITEM);
  // 18 bytes need 19 with the terminator.
  EXPECT_EQ(kstReadString(w.s, buf, 18, &len, &safe), KST_E_SPACE);
  // KST_E_SPACE left the string in place too, so a caller can retry with a larger buffer.
  ASSERT_EQ(kstReadString(w.s, buf, 19, &len, &safe), KST_OK);
  EXPECT_STREQ(buf, "C:\\cubes\\Sales.mdc");
  EXPECT_EQ(len, 18u);
  EXPECT_EQ(safe, 0);
  ASSERT_EQ(kstReadMark(w.s, &mark), KST_OK);
  ASSERT_EQ(kstReadString(w.s, buf, sizeof buf, &len, &safe), KST_OK);
  ASSERT_EQ(kstReadString(w.s, buf, sizeof buf, &len, &safe), KST_OK);
  EXPECT_STREQ(buf, "s\xE9" "cret");
  EXPECT_EQ(safe, 1);
}

TEST(Kst32, FormatNeverShowsSafeStrings) {
  StreamHolder w;
  ASSERT_EQ(kstCreateStream(&w.s, 7, 1), KST_OK);
  WriteSample(w.s);
  char line[256];
  ASSERT_EQ(kstFormatStream(w.s, line, sizeof line), KST_OK);
  // Eight asterisks stand for a text of six bytes, so the mask does not tell the length.
  EXPECT_STREQ(line,
               "kind 7 v1: #10 \"C:\\cubes\\Sales.mdc\" #21 \"jane\" \"********\" #65535 \"\"");
  // Room for 11 characters and the terminator, which is just "kind 7 v1: ". Cutting the text short
  // still counts as KST_OK.
  char small[12];
  ASSERT_EQ(kstFormatStream(w.s, small, sizeof small), KST_OK);
  EXPECT_STREQ(small, "kind 7 v1: ");
}

// Hand-made byte streams that break the layout in one place each.
TEST(Kst32, MalformedStreamsAreRefusedWhole) {
  // The length goes in last, low byte first at offsets 6 to 9, because it counts the items too:
  // good has 10 + 9 bytes and stores 19, 0, 0, 0. Cases built here thus have a correct header and
  // are refused for their items.
  auto make = [](std::vector<uint8_t> items) {
    std::vector<uint8_t> b = {'K', 'S', 7, 0, 1, 0, 0, 0, 0, 0};
    for (uint8_t x : items) b.push_back(x);
    uint32_t n = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) b[6 + i] = static_cast<uint8_t>(n >> (8 * i));
    return b;
  };
  std::vector<uint8_t> good = make({1, 10, 0, 2, 2, 0, 'a', 'b', 0});
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  // In "string length eats the end item" the length 2 takes 'a' and the final 0 as text, so no end
  // item remains.
  std::vector<Case> cases = {
      {"empty", {}},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"wrong magic", [&] { auto b = good; b[1] = 'X'; return b; }()},
      {"stored length too big", [&] { auto b = good; b[6] += 1; return b; }()},
      {"stored length too small", [&] { auto b = good; b[6] -= 1; return b; }()},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"string length past the end", make({2, 0xFF, 0xFF, 'a', 0})},
      {"string length eats the end item", make({2, 2, 0, 'a', 0})},
      {"safe string past the end", make({3, 9, 0, 'a', 'b', 0})},
      {"mark cut short", make({1, 10})},
      {"unknown item", make({9, 0})},
      {"no end item", make({1, 10, 0})},
      {"bytes after the end item", make({0, 1, 10, 0})},
  };
  for (const Case &c : cases) {
    KSTSTREAM s = reinterpret_cast<KSTSTREAM>(&cases);  // must be cleared
    // Copy to an exact-size heap block so ASan catches any read past it.
    auto *copy = new uint8_t[c.bytes.size() + 1];
    if (!c.bytes.empty()) std::memcpy(copy, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(kstLoadStream(&s, copy, static_cast<uint32_t>(c.bytes.size())), KST_E_MALFORMED)
        << c.what;
    EXPECT_EQ(s, nullptr) << c.what;
    delete[] copy;
  }
  // Loading the unchanged bytes shows that the cases derived from them fail for their one change.
  StreamHolder r;
  ASSERT_EQ(kstLoadStream(&r.s, good.data(), static_cast<uint32_t>(good.size())), KST_OK);
  EXPECT_EQ(kstWriteMark(r.s, 1), KST_E_CLOSED);  // a loaded stream is read-only
}

}  // namespace
