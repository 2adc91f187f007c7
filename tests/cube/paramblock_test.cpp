/*
 * Checks parameter blocks from both sides, then the option settings read from such a block and the
 * exceptions thrown by pointer. Written blocks go through Begin, the items and End, and a separate
 * decoder reads them back. For reading, small helpers assemble blocks byte by byte, so that
 * lengths, tags and item kinds can be wrong on purpose. Those bytes are copied to a heap block of
 * exact size, attached, and read from the header on, item by item. The text key comes from the
 * TestRegistry alive at that moment, and enciphered items are made with the same key.
 */
#include "ParamBlock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ParamBlockDecoder.h"
#include "TestRegistry.h"
#include "TrellisAPI.h"
#include "TrellisBinding.h"

namespace {

using Bytes = std::vector<BYTE>;

// The loop variable is unsigned because a byte such as 0xE9 could be negative as a plain char and
// would then index outside the digits. 0xE9 gives "e9".
std::string Hex(const std::string &s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// A block whose items are given as bytes; length, header and end are added.
Bytes MakeBlock(BYTE type, const Bytes &versionAndItems) {
  Bytes b = {0, 0, 0, 0, PB_START, type};
  b.insert(b.end(), versionAndItems.begin(), versionAndItems.end());
  b.push_back(PB_END);
  // The length counts the whole block, its own four bytes and the end byte included, so it can be
  // filled in only after the end byte is added. A one-byte version alone gives 4 + 2 + 2 + 1 = 9,
  // stored high byte first as 0, 0, 0, 9.
  DWORD n = static_cast<DWORD>(b.size());
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(n >> (24 - 8 * i));
  return b;
}

// Long kinds carry a two-byte length, high byte first, so 300 characters give 1, 44. Other kinds
// carry one byte, and the cast drops higher bits, so the caller must keep those texts to 255
// characters.
Bytes StringItem(BYTE kind, const std::string &s) {
  Bytes b = {kind};
  if (kind == PB_STRING_LONG || kind == PB_CIPHER_LONG) b.push_back(static_cast<BYTE>(s.size() >> 8));
  b.push_back(static_cast<BYTE>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// The left side is taken by value, so shared blocks such as good or kSaveAs stay unchanged when
// something is appended to them.
Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Encipher(DWORD key, const std::string &plain) {
  Bytes out(plain.size());
  // An EXPECT is used because the fatal ASSERT macros return without a value and cannot stand in a
  // function that returns one.
  EXPECT_EQ(TS_EncryptText(0, key, static_cast<int32_t>(plain.size()),
                           reinterpret_cast<const uint8_t *>(plain.data()), nullptr, out.data()),
            TS_OK);
  return out;
}

// A heap block of exactly the bytes' size, so that a read past the block is
// caught by the address sanitizer.
std::unique_ptr<BYTE[]> HeapCopy(const Bytes &bytes) {
  std::unique_ptr<BYTE[]> copy(new BYTE[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return copy;
}

// The member order matters: copy is built before the constructor body hands its address to block,
// and it is destroyed after block. The result of Attach is kept so that a test can also expect a
// refusal.
struct AttachedBlock {
  explicit AttachedBlock(const Bytes &bytes) : copy(HeapCopy(bytes)) {
    attached = block.Attach(copy.get(), static_cast<DWORD>(bytes.size()));
  }
  std::unique_ptr<BYTE[]> copy;
  CParamBlock block;
  BOOL attached;
};

TEST(ParamBlockWriter, BlocksDecodeWithAnIndependentReader) {
  struct Item {
    enum Kind { Tag, Bool, Unsigned, String } kind;
    DWORD number;
    std::string text;
  };
  // The numbers sit on both sides of each change of size: 0xFF and 0x100, 0xFFFF and 0x10000. The
  // texts do the same with 255 and 256 characters, and 65535 is the longest a two-byte length can
  // state. Tag 199 is the last one below the refused 200.
  const std::vector<Item> items = {
      {Item::Tag, 0, ""},          {Item::Tag, 199, ""},        {Item::Bool, 1, ""},
      {Item::Bool, 0, ""},         {Item::Unsigned, 0, ""},     {Item::Unsigned, 0xFF, ""},
      {Item::Unsigned, 0x100, ""}, {Item::Unsigned, 0xFFFF, ""}, {Item::Unsigned, 0x10000, ""},
      {Item::Unsigned, 0xFF0000, ""}, {Item::Unsigned, 0x01000000, ""},
      {Item::Unsigned, 0xFFFFFFFF, ""},
      {Item::String, 0, ""},       {Item::String, 0, "Caf\xE9 \"Nord\""},
      {Item::String, 0, std::string(255, 'a')}, {Item::String, 0, std::string(256, 'b')},
      {Item::String, 0, std::string(65535, 'c')},
  };
  CParamBlock block;
  // The version needs two bytes, so swapped bytes would show: 0x1234 must come back as 4660.
  ASSERT_EQ(block.Begin(9, 0x1234), PB_OK);
  std::vector<std::string> expected = {"type 9", "version 4660"};
  for (const Item &item : items) {
    switch (item.kind) {
      case Item::Tag:
        ASSERT_EQ(block.WriteTag(static_cast<BYTE>(item.number)), PB_OK);
        expected.push_back("tag " + std::to_string(item.number));
        break;
      case Item::Bool:
        ASSERT_EQ(block.WriteBool(item.number ? 7 : 0), PB_OK);  // any non-zero is true
        expected.push_back("bool " + std::to_string(item.number));
        break;
      case Item::Unsigned: {
        // 213 once bits 16 and up are used, 212 for bits 8 to 15, else 210.
        int size = item.number > 0xFFFF ? 4 : item.number > 0xFF ? 2 : 1;
        ASSERT_EQ(block.WriteUnsigned(item.number), PB_OK);
        expected.push_back("u" + std::to_string(size) + " " + std::to_string(item.number));
        break;
      }
      case Item::String:
        // The length is passed along with the data, so the CString does not depend on finding a
        // terminating zero.
        ASSERT_EQ(block.WriteString(CString(item.text.data(), static_cast<int>(item.text.size()))),
                  PB_OK);
        expected.push_back((item.text.size() < 256 ? "str204 " : "str205 ") + Hex(item.text));
        break;
    }
  }
  EXPECT_EQ(block.GetLength(), 0u);  // still open
  ASSERT_EQ(block.End(), PB_OK);
  DWORD length = block.GetLength();
  expected.push_back("length " + std::to_string(length));
  EXPECT_EQ(DecodeWithPython(block.GetData(), length), expected);
}

TEST(ParamBlockWriter, StartUpBlockAndRefusals) {
  CParamBlock block;
  EXPECT_EQ(block.WriteTag(1), PB_NOT_OPEN);
  EXPECT_EQ(block.WriteBool(1), PB_NOT_OPEN);
  EXPECT_EQ(block.WriteUnsigned(1), PB_NOT_OPEN);
  EXPECT_EQ(block.WriteString("x"), PB_NOT_OPEN);
  // Unlike the writes, End without a Begin reports PB_OK, and the length stays 0.
  EXPECT_EQ(block.End(), PB_OK);
  EXPECT_EQ(block.GetLength(), 0u);

  ASSERT_EQ(block.Begin(6, 1), PB_OK);
  // Both refused writes must leave no bytes behind. The nine bytes compared below prove it, as
  // they hold nothing between the version and the end byte.
  EXPECT_EQ(block.WriteTag(200), PB_TAG_RANGE);
  EXPECT_EQ(block.WriteString(CString('x', 65536)), PB_STRING_FAILED);
  ASSERT_EQ(block.End(), PB_OK);
  // The client's start-up block: type 6, version 1, no items.
  const Bytes startUp = {0, 0, 0, 9, 200, 6, 210, 1, 201};
  ASSERT_EQ(block.GetLength(), startUp.size());
  EXPECT_EQ(Bytes(block.GetData(), block.GetData() + block.GetLength()), startUp);
  EXPECT_EQ(block.End(), PB_OK);  // a second End changes nothing
  EXPECT_EQ(block.GetLength(), startUp.size());
}

TEST(ParamBlockReader, HeaderChecksInTheirOrder) {
  const Bytes good = MakeBlock(2, {PB_UNSIGNED_1, 3});
  struct Case {
    const char *what;
    Bytes bytes;
    WORD expected;
  };
  // A row with two faults fixes the order of the checks: with both end and start bytes wrong, the
  // end is reported. In the five-byte block the byte after the length is PB_END, which passes as
  // the end and then fails as the start. The version asked for is 3, so 2 is old and 4 is new.
  const Case cases[] = {
      {"good", good, PB_OK},
      {"version in two bytes", MakeBlock(2, {PB_UNSIGNED_2, 0, 3}), PB_OK},
      {"no end byte, no start byte either",
       [&] { Bytes b = good; b.back() = 0; b[4] = 0; return b; }(), PB_NO_END},
      {"no start byte", [&] { Bytes b = good; b[4] = 199; return b; }(), PB_NO_START},
      {"wrong type", MakeBlock(5, {PB_UNSIGNED_1, 3}), PB_WRONG_TYPE},
      {"version as a string", MakeBlock(2, StringItem(PB_STRING_SHORT, "3")), PB_NO_VERSION},
      {"version item cut by the end", MakeBlock(2, {PB_UNSIGNED_4, 0, 0}), PB_NO_VERSION},
      {"no version at all", MakeBlock(2, {}), PB_NO_VERSION},
      {"older version", MakeBlock(2, {PB_UNSIGNED_1, 2}), PB_VERSION_OLD},
      {"newer version", MakeBlock(2, {PB_UNSIGNED_1, 4}), PB_VERSION_NEW},
      {"only length and end", {0, 0, 0, 5, PB_END}, PB_NO_START},
  };
  for (const Case &c : cases) {
    AttachedBlock a(c.bytes);
    ASSERT_TRUE(a.attached) << c.what;
    EXPECT_EQ(a.block.ReadHeader(2, 3), c.expected) << c.what;
  }
  CParamBlock none;
  EXPECT_EQ(none.ReadHeader(2, 3), PB_NOT_OPEN);
  DWORD v;
  CString s;
  // Without a block ReadByte has its own code, PB_NO_BLOCK, while the other reads report
  // PB_NOT_OPEN.
  EXPECT_EQ(none.ReadByte(), PB_NO_BLOCK);
  EXPECT_EQ(none.ReadUnsigned(v), PB_NOT_OPEN);
  EXPECT_EQ(none.ReadString(s), PB_NOT_OPEN);
}

TEST(ParamBlockReader, LyingLengthFieldsAttachNothing) {
  const Bytes good = MakeBlock(2, {PB_UNSIGNED_1, 1});
  auto withLength = [&](DWORD n) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(n >> (24 - 8 * i));
    return b;
  };
  // The real block has nine bytes. Lengths 0 and 4 leave no room for an end byte after the length
  // field, 10 is one more than the bytes available, and 0xFFFFFFFF would upset a check that adds
  // to the length.
  for (DWORD length : {DWORD{0}, DWORD{4}, static_cast<DWORD>(good.size() + 1), DWORD{0xFFFFFFFF}}) {
    AttachedBlock a(withLength(length));
    EXPECT_FALSE(a.attached) << length;
    EXPECT_EQ(a.block.ReadByte(), PB_NO_BLOCK) << length;
  }
  CParamBlock block;
  const BYTE three[] = {0, 0, 0};
  // Three bytes cannot hold even the four-byte length field, so it must not be read.
  EXPECT_FALSE(block.Attach(three, sizeof three));
  EXPECT_FALSE(block.Attach(nullptr));
  // A block shorter than the bytes available takes only its own length.
  Bytes padded = good + Bytes{1, 2, 3};
  AttachedBlock a(padded);
  ASSERT_TRUE(a.attached);
  EXPECT_EQ(a.block.ReadHeader(2, 1), PB_OK);
  // The block states 9 of the 12 bytes. After the header comes its end byte, not the 1 that was
  // appended.
  EXPECT_EQ(a.block.ReadByte(), PB_END);
}

TEST(ParamBlockReader, ItemsAreReadWithinTheBlock) {
  const std::string wide(300, 'w');
  // The bare 7 is a tag, a single byte without a kind in front, which is why ReadByte fetches it
  // below.
  Bytes items = Bytes{PB_UNSIGNED_1, 1, 7} + StringItem(PB_STRING_SHORT, "abc") +
                Bytes{PB_UNSIGNED_2, 0x12, 0x34, PB_UNSIGNED_4, 0, 1, 0, 0} +
                StringItem(PB_STRING_LONG, wide) + Bytes{PB_UNSIGNED_1, 5};
  AttachedBlock a(MakeBlock(2, items));
  ASSERT_EQ(a.block.ReadHeader(2, 1), PB_OK);
  DWORD value = 0;
  CString text;
  EXPECT_EQ(a.block.ReadByte(), 7);
  // An unsigned read on a string item leaves it for the string read.
  EXPECT_EQ(a.block.ReadUnsigned(value), PB_WRONG_ITEM);
  ASSERT_EQ(a.block.ReadString(text), PB_OK);
  EXPECT_STREQ(text, "abc");
  ASSERT_EQ(a.block.ReadUnsigned(value), PB_OK);
  EXPECT_EQ(value, 0x1234u);
  // A string read on an unsigned item consumes its first byte.
  text = "kept";
  EXPECT_EQ(a.block.ReadString(text), PB_WRONG_ITEM);
  EXPECT_STREQ(text, "kept");
  EXPECT_EQ(a.block.ReadByte(), 0);  // the rest of that item: 0, 1, 0, 0
  EXPECT_EQ(a.block.ReadByte(), 1);
  EXPECT_EQ(a.block.ReadByte(), 0);
  EXPECT_EQ(a.block.ReadByte(), 0);
  // The four raw reads above finish off the broken item and bring the position to the kind byte of
  // the long string. Without them this read would start inside the old value.
  ASSERT_EQ(a.block.ReadString(text), PB_OK);
  EXPECT_EQ(text.GetLength(), 300);
  ASSERT_EQ(a.block.ReadUnsigned(value), PB_OK);
  EXPECT_EQ(value, 5u);
  // At the end only the end byte answers, however often it is asked.
  EXPECT_EQ(a.block.ReadUnsigned(value), PB_WRONG_ITEM);
  EXPECT_EQ(a.block.ReadString(text), PB_WRONG_ITEM);
  EXPECT_EQ(a.block.ReadByte(), PB_END);
  EXPECT_EQ(a.block.ReadByte(), PB_END);
}

TEST(ParamBlockReader, ItemsThatRunPastTheBlockAreRefused) {
  struct Case {
    const char *what;
    Bytes items;
    bool isString;
  };
  // Every row has a valid kind but too few bytes behind it. A short string of length 1 with no
  // characters is the tightest: the one byte left is PB_END, which must not be taken as text.
  const Case cases[] = {
      {"short string longer than the rest", {PB_STRING_SHORT, 9, 'a', 'b'}, true},
      {"long string claiming 64K", {PB_STRING_LONG, 0xFF, 0xFF, 'a'}, true},
      {"long string length cut", {PB_STRING_LONG, 0}, true},
      {"enciphered string past the end", {PB_CIPHER_SHORT, 4, 'x'}, true},
      {"string that would eat the end byte", {PB_STRING_SHORT, 1}, true},
      {"unsigned cut short", {PB_UNSIGNED_4, 1, 2}, false},
      {"two-byte unsigned cut short", {PB_UNSIGNED_2, 1}, false},
  };
  for (const Case &c : cases) {
    AttachedBlock a(MakeBlock(2, Bytes{PB_UNSIGNED_1, 1} + c.items));
    ASSERT_EQ(a.block.ReadHeader(2, 1), PB_OK) << c.what;
    // Both outputs start with a recognisable value, so a failed read that writes to them is
    // noticed.
    CString text = "kept";
    DWORD value = 77;
    if (c.isString) {
      EXPECT_EQ(a.block.ReadString(text), PB_WRONG_ITEM) << c.what;
      EXPECT_STREQ(text, "kept") << c.what;
    } else {
      EXPECT_EQ(a.block.ReadUnsigned(value), PB_WRONG_ITEM) << c.what;
      EXPECT_EQ(value, 77u) << c.what;
    }
    // A string read on an unsigned item moves past the kind byte, but here the kind fits and only
    // the size is wrong, so the position must still be on the kind byte.
    EXPECT_EQ(a.block.ReadByte(), c.items[0]) << c.what;  // left in place
  }
}

TEST(ParamBlockReader, EncipheredStringsAreDecipheredWithTheConfiguredKey) {
  const std::string secret = "Machine \xC5sa";
  const std::string longSecret(300, 'k');
  {
    // The braces end this registry's life before the loop below creates its own, so two never
    // exist together.
    TestRegistry none("");
    ASSERT_EQ(GetTextDecryptionKey(), kDefaultTextKey);
    Bytes cipher = Encipher(kDefaultTextKey, secret);
    Bytes longCipher = Encipher(kDefaultTextKey, longSecret);
    AttachedBlock a(MakeBlock(2, Bytes{PB_UNSIGNED_1, 1} +
                                     StringItem(PB_CIPHER_SHORT, std::string(cipher.begin(), cipher.end())) +
                                     StringItem(PB_CIPHER_LONG, std::string(longCipher.begin(), longCipher.end())) +
                                     StringItem(PB_CIPHER_SHORT, "")));
    ASSERT_EQ(a.block.ReadHeader(2, 1), PB_OK);
    CString text;
    ASSERT_EQ(a.block.ReadString(text), PB_OK);
    // Building the string with its length compares every byte, even if the deciphered text held a
    // zero.
    EXPECT_EQ(std::string(text, text.GetLength()), secret);
    ASSERT_EQ(a.block.ReadString(text), PB_OK);
    EXPECT_EQ(std::string(text, text.GetLength()), longSecret);
    ASSERT_EQ(a.block.ReadString(text), PB_OK);
    EXPECT_TRUE(text.IsEmpty());
  }
  struct Setting {
    const char *line;
    DWORD key;
  };
  // A value is decimal, or hexadecimal after 0x or 0X; a leading zero does not mean octal, so 010
  // is 10. The whole text must be digits that fit in 32 bits: 4294967295 is accepted, one more
  // falls back to the default key, and so do signs, trailing letters and a bare 0x.
  const Setting settings[] = {{"TextKey=4242\n", 4242},
                              {"TextKey=0x10\n", 16},
                              {"TextKey=0XfF\n", 255},
                              {"TextKey=010\n", 10},
                              {"TextKey=0x\n", kDefaultTextKey},
                              {"TextKey=0x-1\n", kDefaultTextKey},
                              {"TextKey=+5\n", kDefaultTextKey},
                              {"TextKey=\n", kDefaultTextKey},
                              {"TextKey=4294967295\n", 0xFFFFFFFF},
                              {"TextKey=-1\n", kDefaultTextKey},
                              {"TextKey=12abc\n", kDefaultTextKey},
                              {"TextKey=4294967296\n", kDefaultTextKey}};
  for (const Setting &s : settings) {
    // Each pass replaces the registry, and the key must follow it. A key remembered from an
    // earlier pass would decipher the text wrongly and fail the last check.
    TestRegistry registry(s.line);
    EXPECT_EQ(GetTextDecryptionKey(), s.key) << s.line;
    Bytes cipher = Encipher(s.key, secret);
    AttachedBlock a(MakeBlock(2, Bytes{PB_UNSIGNED_1, 1} +
                                     StringItem(PB_CIPHER_SHORT, std::string(cipher.begin(), cipher.end()))));
    ASSERT_EQ(a.block.ReadHeader(2, 1), PB_OK);
    CString text;
    ASSERT_EQ(a.block.ReadString(text), PB_OK);
    EXPECT_EQ(std::string(text, text.GetLength()), secret) << s.line;
  }
}

// ---- option block ----

Bytes Setting(const std::string &name, const Bytes &value) {
  // Tag 1 stands before the name and tag 2 before the value. The braces in Bytes{1} make a vector
  // holding the byte 1; parentheses would make one zero byte.
  return Bytes{1} + StringItem(PB_STRING_SHORT, name) + Bytes{2} + value;
}

Bytes OptionItems(const std::vector<Bytes> &settings) {
  Bytes items = {PB_UNSIGNED_1, 1};
  // Tag 3 goes between settings, not before the first or after the last: two settings give
  // version, first, 3, second.
  for (size_t i = 0; i < settings.size(); ++i) items = items + (i ? Bytes{3} : Bytes{}) + settings[i];
  return items;
}

// The odd capitals are intended, since names must match in any case.
const Bytes kSaveAs = Setting("saveasmdc", {PB_UNSIGNED_1, 0});
// The value 1, 0 is 256, whose low byte is zero. It must still read as 1, so a flag may not simply
// be cut to a byte.
const Bytes kDrill = Setting("DRILLTHRUALLOWED", {PB_UNSIGNED_2, 1, 0});
const Bytes kMachine = Setting("DrillThruMachineName", StringItem(PB_STRING_SHORT, "olap7"));
const Bytes kAuth = Setting("AuthenticatorConfigName", StringItem(PB_STRING_SHORT, "corp"));

TEST(OptionBlock, FourSettingsInOrder) {
  // ReadOptionBlock gets a pointer without a size and has to rely on the length inside the block,
  // so the copy must state its true length.
  auto copy = HeapCopy(MakeBlock(2, OptionItems({kSaveAs, kDrill, kMachine, kAuth})));
  COpenOptions options;
  ASSERT_EQ(ReadOptionBlock(copy.get(), options), PB_OK);
  EXPECT_EQ(options.saveAsAllowed, 0);
  EXPECT_EQ(options.drillThroughAllowed, 1);
  EXPECT_STREQ(options.drillThroughMachine, "olap7");
  EXPECT_STREQ(options.authenticatorConfigName, "corp");
}

TEST(OptionBlock, AnyFaultDiscardsEverySetting) {
  struct Case {
    const char *what;
    Bytes items;
    WORD expected;
  };
  // The names are expected in one fixed order. A wrong, misplaced or absent name gives 4, while a
  // missing tag, a value of the wrong kind or a cut item gives PB_WRONG_ITEM.
  const Case cases[] = {
      {"fourth setting missing", OptionItems({kSaveAs, kDrill, kMachine}), PB_WRONG_ITEM},
      {"settings out of order", OptionItems({kDrill, kSaveAs, kMachine, kAuth}), 4},
      {"misspelt name",
       OptionItems({kSaveAs, kDrill, kMachine,
                    Setting("AuthenticatorConfig", StringItem(PB_STRING_SHORT, "x"))}), 4},
      {"name missing", OptionItems({kSaveAs, Bytes{1, PB_UNSIGNED_1, 1, 2, PB_UNSIGNED_1, 1}}), 4},
      {"flag given as a string",
       OptionItems({Setting("SaveasMDC", StringItem(PB_STRING_SHORT, "1")), kDrill, kMachine, kAuth}),
       PB_WRONG_ITEM},
      {"text given as a number",
       OptionItems({kSaveAs, kDrill, kMachine, Setting("AuthenticatorConfigName", {PB_UNSIGNED_1, 1})}),
       PB_WRONG_ITEM},
      {"separator tag missing", Bytes{PB_UNSIGNED_1, 1} + kSaveAs + kDrill + kMachine + kAuth,
       PB_WRONG_ITEM},
      {"string cut by the end",
       OptionItems({kSaveAs, kDrill, kMachine, Setting("AuthenticatorConfigName", {PB_STRING_SHORT, 40, 'c'})}),
       PB_WRONG_ITEM},
  };
  for (const Case &c : cases) {
    auto copy = HeapCopy(MakeBlock(2, c.items));
    COpenOptions options;
    // The old text must go even when the fault comes before the machine name is reached. Where the
    // fourth setting fails, the three already read, such as olap7, must be cleared too.
    options.drillThroughMachine = "stale";
    EXPECT_EQ(ReadOptionBlock(copy.get(), options), c.expected) << c.what;
    EXPECT_EQ(options.saveAsAllowed, 0) << c.what;
    EXPECT_EQ(options.drillThroughAllowed, 0) << c.what;
    EXPECT_TRUE(options.drillThroughMachine.IsEmpty()) << c.what;
    EXPECT_TRUE(options.authenticatorConfigName.IsEmpty()) << c.what;
  }
  COpenOptions options;
  EXPECT_EQ(ReadOptionBlock(nullptr, options), PB_WRONG_ITEM);
  EXPECT_EQ(options.saveAsAllowed, 0);
}

TEST(MDCException, ThrownByPointerWithItsValues) {
  // Counts the handlers that ran; without it the test would pass if nothing were thrown.
  int caught = 0;
  try {
    ThrowMDCException(MDC_LOGON_NEEDED, "ZRDSRemote;srv;Sales", 146);
  } catch (CMDCException *e) {
    EXPECT_EQ(e->m_code, MDC_LOGON_NEEDED);
    EXPECT_EQ(e->m_error, 146);
    EXPECT_EQ(e->m_status, 0);
    EXPECT_STREQ(e->m_text, "ZRDSRemote;srv;Sales");
    // The exception is thrown as a pointer, so the handler owns the object and has to delete it
    // after the last look at its members.
    delete e;
    ++caught;
  }
  try {
    ThrowMDCExceptionText(5, "sales.mdc");
  } catch (CMDCException *e) {
    // This form takes a status instead of a code: 5 goes to m_status, the code becomes
    // MDC_BAD_STATUS and m_error stays 0. The form above fills m_error and leaves m_status at 0.
    EXPECT_EQ(e->m_code, MDC_BAD_STATUS);
    EXPECT_EQ(e->m_status, 5);
    EXPECT_EQ(e->m_error, 0);
    delete e;
    ++caught;
  }
  EXPECT_EQ(caught, 2);
}

}  // namespace
