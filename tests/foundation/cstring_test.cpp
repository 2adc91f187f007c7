/*
 * Checks CString through its public calls and through the header that GetData exposes, which holds
 * the reference count and the allocated length. Copies share one counted block until a writer
 * needs its own, and empty strings share a block whose count stays at -1. Later tests cover exact
 * block sizes, direct buffer access, searching, comparison, formatting and message lookup. Several
 * cases pass a string's own characters back to it, where the source must survive the change to the
 * target.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CString.h"
#include "MessageText.h"

namespace {

int Refs(const CString &s) { return s.GetData()->nRefs; }
int Capacity(const CString &s) { return s.GetData()->nAllocLength; }

TEST(CStringSharing, EmptyStringsShareTheNeverCountedBlock) {
  CString a;
  CString b(a);
  CString c("");
  CString d(static_cast<const char *>(nullptr));
  CString e('x', 0);
  CString f("abc", 0);
  // Default, copied, "", null pointer and zero-length construction must all end at the same shared
  // block.
  for (const CString *s : {&a, &b, &c, &d, &e, &f}) {
    EXPECT_TRUE(s->IsSharedEmpty());
    EXPECT_EQ(Refs(*s), -1);
    EXPECT_STREQ(static_cast<const char *>(*s), "");
  }
  a = b;
  EXPECT_TRUE(a.IsSharedEmpty());
  EXPECT_EQ(Refs(a), -1);
}

TEST(CStringSharing, CopiesShareOneCountedBlock) {
  CString a("hello");
  EXPECT_EQ(Refs(a), 1);
  CString b(a);
  CString c;
  c = a;
  EXPECT_EQ(static_cast<const char *>(a), static_cast<const char *>(b));
  EXPECT_EQ(static_cast<const char *>(a), static_cast<const char *>(c));
  EXPECT_EQ(Refs(a), 3);
  c = c;  // self-assignment changes nothing
  b = a;  // already sharing
  EXPECT_EQ(Refs(a), 3);
  {
    CString d(a);
    EXPECT_EQ(Refs(a), 4);
  }
  EXPECT_EQ(Refs(a), 3);
}

TEST(CStringSharing, WritersCopyBeforeWriting) {
  struct Case {
    const char *name;
    void (*change)(CString &);
    const char *expected;
  };
  const Case cases[] = {
      {"SetAt", [](CString &s) { s.SetAt(0, 'j'); }, "jello  "},
      {"MakeUpper", [](CString &s) { s.MakeUpper(); }, "  HELLO  "},
      {"MakeLower", [](CString &s) { s.MakeLower(); }, "  hello  "},
      {"MakeReverse", [](CString &s) { s.MakeReverse(); }, "  olleH  "},
      {"TrimLeft", [](CString &s) { s.TrimLeft(); }, "Hello  "},
      {"TrimRight", [](CString &s) { s.TrimRight(); }, "  Hello"},
      {"GetBuffer", [](CString &s) { s.GetBuffer(3)[2] = 'X'; s.ReleaseBuffer(); }, "  Xello  "},
      {"Append", [](CString &s) { s += "!"; }, "  Hello  !"},
  };
  for (const Case &c : cases) {
    // SetAt overwrites index 0, so its case starts without leading blanks; the other cases need
    // blanks on both sides for the trims to have work to do.
    CString original(c.name[0] == 'S' ? "Hello  " : "  Hello  ");
    CString other(original);
    // Built from the characters rather than from the CString, so it has its own block and would
    // not change along with the original.
    CString keep(static_cast<const char *>(original));
    c.change(other);
    EXPECT_STREQ(other, c.expected) << c.name;
    EXPECT_STREQ(original, keep) << c.name;
    // The writer must also have given up its share, which takes the count from 2 back to 1.
    EXPECT_EQ(Refs(original), 1) << c.name;
  }
}

TEST(CStringSharing, AssigningEmptyEmptiesInPlaceWhenUnshared) {
  CString s("abc");
  const char *block = s;
  s = CString();
  EXPECT_EQ(static_cast<const char *>(s), block);  // same unshared block, length 0
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(Capacity(s), 3);
  s = "xy";  // fits: copied into the existing block
  EXPECT_EQ(static_cast<const char *>(s), block);
  EXPECT_STREQ(s, "xy");
}

TEST(CStringGrowth, BlocksAreExactAndAppendsReallocateWhenFull) {
  CString s("ab");
  EXPECT_EQ(Capacity(s), 2);
  s += 'c';
  EXPECT_EQ(Capacity(s), 3);
  CString joined = CString("12") + "345";
  EXPECT_EQ(Capacity(joined), 5);
  EXPECT_STREQ(joined, "12345");
  EXPECT_STREQ(CString('x', 1) + CString("y") + 'z', "xyz");
  EXPECT_STREQ('<' + CString("m"), "<m");
  EXPECT_STREQ("<" + CString("m") + ">", "<m>");
  EXPECT_TRUE((CString() + "").IsSharedEmpty());
}

TEST(CStringGrowth, AppendingAStringToItselfDoublesIt) {
  CString s("abc");
  s += s;
  EXPECT_STREQ(s, "abcabc");
  CString roomy("xy");
  // Reserves 10 characters, so the append of 2 + 2 = 4 needs no new block.
  roomy.GetBuffer(10);
  roomy += static_cast<const char *>(roomy);  // in place, source inside the block
  EXPECT_STREQ(roomy, "xyxy");
}

TEST(CStringGrowth, AssignFromOwnTailIsSafe) {
  CString s("abcdef");
  // Source and target overlap in one block: "cdef" starts at offset 2 and has to move to the front
  // intact.
  s = static_cast<const char *>(s) + 2;
  EXPECT_STREQ(s, "cdef");
}

TEST(CStringBuffer, GetBufferReservesAndReleaseBufferSetsLength) {
  CString s("abc");
  char *p = s.GetBuffer(10);
  EXPECT_EQ(Capacity(s), 10);
  EXPECT_EQ(s.GetLength(), 3);
  std::strcpy(p, "xy");
  // -1 means the length is measured up to the terminator that strcpy wrote, which gives 2.
  s.ReleaseBuffer(-1);
  EXPECT_EQ(s.GetLength(), 2);
  EXPECT_STREQ(s, "xy");
  p = s.GetBuffer(4);  // room already there: same block
  EXPECT_EQ(p, static_cast<const char *>(s));
  std::memcpy(p, "wxyz", 4);
  // memcpy wrote no terminator, so ReleaseBuffer has to place one after the fourth character.
  s.ReleaseBuffer(4);
  EXPECT_STREQ(s, "wxyz");
  CString e;
  EXPECT_EQ(e.GetBuffer(0), static_cast<const char *>(CString()));
  // This call sets the length at once, so no ReleaseBuffer is needed after filling the three
  // characters.
  char *q = e.GetBufferSetLength(3);
  std::memcpy(q, "abc", 3);
  EXPECT_STREQ(e, "abc");
  EXPECT_EQ(e.GetLength(), 3);
}

TEST(CStringBuffer, ReleaseBufferNeverWritesOutsideTheBlock) {
  CString s("abc");
  // 50 lies far beyond the 3 allocated characters, so the length must stay at 3.
  s.ReleaseBuffer(50);
  EXPECT_EQ(s.GetLength(), 3);
}

TEST(CStringSearch, FindAndSubstrings) {
  CString s("abcabc");
  EXPECT_EQ(s.Find('c'), 2);
  EXPECT_EQ(s.ReverseFind('c'), 5);
  EXPECT_EQ(s.Find("ca"), 2);
  EXPECT_EQ(s.Find("zz"), -1);
  EXPECT_EQ(s.Find('z'), -1);
  EXPECT_EQ(s.FindOneOf("xc"), 2);
  EXPECT_EQ(s.FindOneOf("xyz"), -1);

  struct Sub {
    CString got;
    const char *want;
  };
  // Out-of-range arguments are clamped: a negative start counts as 0, so Mid(-2, 2) gives "ab"; a
  // negative count gives an empty string, and Right(10) gives the whole string.
  const Sub subs[] = {
      {s.Mid(5, 3), "c"}, {s.Mid(7, 1), ""}, {s.Mid(6), ""}, {s.Mid(-2, 2), "ab"}, {s.Mid(1, -1), ""},
      {s.Mid(2), "cabc"}, {s.Left(-2), ""}, {s.Left(2), "ab"}, {s.Right(10), "abcabc"}, {s.Right(2), "bc"},
  };
  for (const Sub &sub : subs) EXPECT_STREQ(sub.got, sub.want);
  EXPECT_TRUE(s.Mid(7, 1).IsSharedEmpty());
}

TEST(CStringCompare, UnsignedBytesAndFoldedCase) {
  CString e("\xE9");
  // As an unsigned byte \xE9 is 233 and sorts after 'z' at 122; compared as signed, it would come
  // first.
  EXPECT_EQ(e.Compare("z"), 1);
  EXPECT_EQ(CString("z").Compare("\xE9"), -1);
  EXPECT_EQ(CString("abc").Compare("abc"), 0);
  EXPECT_EQ(CString("abc").Compare("abd"), -1);
  EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
  EXPECT_LT(CString("ABC").CompareNoCase("abd"), 0);
  EXPECT_NE(CString("\xC9").CompareNoCase("\xE9"), 0);  // ASCII letters only
  EXPECT_TRUE(CString("a") == "a");
  EXPECT_TRUE("a" == CString("a"));
  EXPECT_TRUE(CString("a") != CString("b"));
}

TEST(CStringChange, CaseTrimAndReverse) {
  // Only the ASCII letters may change case; the \xE9 bytes must pass through both conversions
  // untouched.
  CString s("\xE9t\xE9 Ab");
  s.MakeUpper();
  EXPECT_STREQ(s, "\xE9T\xE9 AB");
  s.MakeLower();
  EXPECT_STREQ(s, "\xE9t\xE9 ab");
  CString blanks(" \t\r\n\v\f ");
  blanks.TrimRight();
  EXPECT_STREQ(blanks, "");
  EXPECT_EQ(blanks.GetLength(), 0);
  CString t("\t x y \n");
  t.TrimLeft();
  EXPECT_STREQ(t, "x y \n");
  t.TrimRight();
  EXPECT_STREQ(t, "x y");
  t.MakeReverse();
  EXPECT_STREQ(t, "y x");
}

TEST(CStringFormat, MeasuresBeforeWriting) {
  CString s;
  s.Format("%s|%5.2f|%d|%c|%%", "text", 3.14159, -42, 'q');
  EXPECT_STREQ(s, "text| 3.14|-42|q|%");
  // A null argument for %s must print "(null)" rather than be read.
  s.Format("%s", static_cast<const char *>(nullptr));
  EXPECT_STREQ(s, "(null)");
  std::string big(5000, 'x');
  s.Format("[%s]", big.c_str());
  EXPECT_EQ(s.GetLength(), 5002);
  // 300 columns plus the bar make 301 characters, although the value itself has a single digit.
  s.Format("%-300d|", 7);  // a width well beyond any fixed estimate
  EXPECT_EQ(s.GetLength(), 301);
  s.Format("");
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringFormat, LongConversionsTake32BitValues) {
  CString s;
  LONG neg = -5;
  DWORD big = 0xFFFFFFFFu;
  // %ld, %lu and %lx must read the 32-bit LONG and DWORD arguments at that width, while %lld below
  // keeps 64 bits: 1 << 40 = 1099511627776.
  s.Format("%ld %lu %lx %lX %5ld", neg, big, big, DWORD(0xABu), LONG(12));
  EXPECT_STREQ(s, "-5 4294967295 ffffffff AB    12");
  s.Format("%lld", static_cast<long long>(1) << 40);
  EXPECT_STREQ(s, "1099511627776");
}

TEST(CStringFormat, ArgumentMayBeTheStringItself) {
  CString s("abc");
  // All three arguments point into the string's current block, so the result must be complete
  // before that block is overwritten or released.
  s.Format("%s-%s-%s", static_cast<const char *>(s), static_cast<const char *>(s), static_cast<const char *>(s));
  EXPECT_STREQ(s, "abc-abc-abc");
}

CString ResolveTestMessage(UINT id) { return id == 4208 ? CString("K") : UnknownMessageText(id); }

TEST(CStringLoadString, UsesTheInstalledResolver) {
  CString s;
  // No resolver is installed yet, and LoadString still returns 1 and stores the fallback text.
  EXPECT_EQ(s.LoadString(4208), 1);
  EXPECT_STREQ(s, "Unknown String ID = 4208");
  SetMessageResolver(&ResolveTestMessage);
  s.LoadString(4208);
  EXPECT_STREQ(s, "K");
  s.LoadString(99999);
  EXPECT_STREQ(s, "Unknown String ID = 99999");
  // The resolver is shared state outside any one string, so it is reset here; the fallback text
  // then applies again.
  SetMessageResolver(nullptr);
  EXPECT_STREQ(ResolveMessage(4208), "Unknown String ID = 4208");
}

TEST(CStringConstruct, CountedAndRepeated) {
  EXPECT_STREQ(CString("abcdef", 3), "abc");
  EXPECT_STREQ(CString('-', 4), "----");
  EXPECT_TRUE(CString('-', -1).IsSharedEmpty());
  const unsigned char text[] = {0xE9, 'a', 0};
  CString u(text);
  EXPECT_EQ(u.GetLength(), 2);
  EXPECT_EQ(static_cast<unsigned char>(u[0]), 0xE9);
  // Indexing with size_t, unsigned or int must compile and reach the same character. Since CString
  // also converts to const char *, a missing overload could make such an expression ambiguous.
  EXPECT_EQ(u[size_t(1)], 'a');
  EXPECT_EQ(u[1u], u.GetAt(1));
}

}  // namespace
