// Randomized model checks: seeded operation sequences run on CString and the
// containers and, side by side, on small standard-library models; the
// observable state of both is compared after every operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Collections.h"

namespace {

using Rng = std::mt19937;
// Fixed seeds make a failure repeatable: the trace in RunModel names the seed and the checks name
// the operation.
constexpr unsigned kSeeds[] = {1u, 7u, 42u, 1234u, 20261214u};
constexpr int kOps = 3000;

// Both ends are included, so Pick(rng, 0, n - 1) is the form for an index.
int Pick(Rng &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool OneIn(Rng &rng, int n) { return Pick(rng, 1, n) == 1; }

// Short texts over blanks, letters of both cases and bytes above 0x7F, so
// that trimming, case folding, searching and unsigned ordering all matter.
std::string RandomText(Rng &rng, int maxLen = 10) {
  static const char kAlphabet[] = " \t\nabAZz\xE9\x80.";
  // About one text in 15 has 20 to 60 characters, whatever maxLen says, to force blocks to grow.
  // Callers with a hard limit must cut the result themselves.
  int len = OneIn(rng, 15) ? Pick(rng, 20, 60) : Pick(rng, 0, maxLen);
  std::string text;
  // The array size counts the closing zero, so the last valid index is the size minus 2 and a zero
  // byte is never picked.
  for (int i = 0; i < len; ++i) text += kAlphabet[Pick(rng, 0, int(sizeof(kAlphabet)) - 2)];
  return text;
}
// The added "q" supplies a character when the random text is empty.
char RandomChar(Rng &rng) { return RandomText(rng, 1).append("q")[0]; }

CString ToCString(const std::string &s) { return CString(s.data(), int(s.size())); }
// Copies by the stored length instead of looking for the closing zero, so a wrong length shows up
// as a text difference.
std::string ToStd(const CString &s) { return std::string(static_cast<const char *>(s), size_t(s.GetLength())); }

int Sign(int v) { return (v > 0) - (v < 0); }

// Runs every seed: a fresh model per seed, a check after every operation.
template <class Model> void RunModel(void (*afterSeed)(const Model &) = nullptr) {
  // A model needs a constructor from a seed, Step and Check. A fatal failure returns only from the
  // function it occurs in, so Check is wrapped to end the whole run at the first mismatch, before
  // later steps build on a wrong state.
  for (unsigned seed : kSeeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Model model(seed);
    for (int op = 0; op < kOps; ++op) {
      model.Step();
      ASSERT_NO_FATAL_FAILURE(model.Check(op));
    }
    if (afterSeed) afterSeed(model);
  }
}

// ---- CString ------------------------------------------------------------------------

bool IsBlank(char c) { return std::strchr(" \t\n\v\f\r", c) && c != '\0'; }
// Folds only A to Z and a to z. Bytes above 0x7F stay as they are, and the strings under test are
// held to the same rule.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// A negative start becomes 0 without shortening the count: on "hello", (-2, 3) gives "hel". The
// count is limited by subtraction, so first + count is never formed and cannot overflow; (3, 10)
// gives "lo".
std::string ModelMid(const std::string &s, int first, int count) {
  first = std::max(first, 0);
  count = std::max(count, 0);
  if (first >= int(s.size())) return "";
  return s.substr(size_t(first), size_t(std::min(count, int(s.size()) - first)));
}
std::string ModelLeft(const std::string &s, int count) { return s.substr(0, size_t(std::clamp(count, 0, int(s.size())))); }
std::string ModelRight(const std::string &s, int count) {
  count = std::clamp(count, 0, int(s.size()));
  return s.substr(s.size() - size_t(count));
}
// Turns the library's "not found" value into the -1 that the string class answers.
int ModelFind(size_t pos) { return pos == std::string::npos ? -1 : int(pos); }
int ModelCompareNoCase(std::string a, std::string b) {
  std::transform(a.begin(), a.end(), a.begin(), AsciiLower);
  std::transform(b.begin(), b.end(), b.begin(), AsciiLower);
  return Sign(a.compare(b));  // char_traits<char> compares as unsigned bytes
}

// The first call only measures. The buffer gets one byte more for the closing zero, which the
// final resize drops: for "ab", n is 2 and 3 bytes are written.
template <class... Args> std::string ModelPrintf(const char *fmt, Args... args) {
  int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string out(size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), fmt, args...);
  out.resize(size_t(n));
  return out;
}

// Keeps six strings beside six std::string texts and applies each operation to both. With so few
// slots, strings often share a block, and many operations read from the string they change, which
// is where copy-on-write and overlapping copies can go wrong.
class StringModel {
public:
  static constexpr int kSlots = 6;

  explicit StringModel(unsigned seed) : rng_(seed) {
    for (int i = 0; i < kSlots; ++i) Set(i, RandomText(rng_));
  }

  void Step() {
    int i = Pick(rng_, 0, kSlots - 1);
    // One pick in four forces j to equal i, and the free pick can hit i as well, so about three
    // steps in eight work on a single slot.
    int j = OneIn(rng_, 4) ? i : Pick(rng_, 0, kSlots - 1);  // self-references are frequent
    CString &s = *str_[i];
    std::string &m = model_[size_t(i)];
    // Counted before the operation: two or more references mean that a write to this string must
    // not reach the other holders.
    if (s.GetData()->nRefs >= 2) ++sharedTargets_;
    switch (Pick(rng_, 0, 17)) {
      case 0:  // copy construction
        // The slot is destroyed before it is rebuilt, so copying from itself would read a dead
        // string.
        if (i != j) {
          str_[i].reset();
          str_[i].emplace(*str_[j]);
          m = model_[size_t(j)];
        }
        break;
      case 1: s = *str_[j]; m = model_[size_t(j)]; break;
      case 2: AssignText(i, j); break;
      case 3: { char c = RandomChar(rng_); s = c; m = std::string(1, c); } break;
      case 4: s += *str_[j]; m += model_[size_t(j)]; break;
      case 5: AppendText(i, j); break;
      case 6: { char c = RandomChar(rng_); s += c; m += c; } break;
      case 7: Concatenate(i, j); break;
      case 8:
        // SetAt needs an existing index, so an empty string is skipped.
        if (!m.empty()) {
          int k = Pick(rng_, 0, int(m.size()) - 1);
          char c = RandomChar(rng_);
          s.SetAt(k, c);
          m[size_t(k)] = c;
        }
        break;
      case 9: ChangeInPlace(s, m); break;
      case 10: CutInto(i, j); break;
      case 11: CheckSearches(s, m); break;
      case 12: CheckCompares(s, m, model_[size_t(j)], *str_[j]); break;
      case 13: s.Empty(); m.clear(); break;
      case 14: WriteThroughBuffer(s, m); break;
      case 15: FormatInto(i, j); break;
      case 16: {  // a copy taken before a change keeps the old text
        std::string before = m;
        // Taking the copy makes both strings share one block, so the change that follows must
        // leave that block alone.
        CString keep(s);
        ChangeInPlace(s, m);
        ASSERT_EQ(ToStd(keep), before);
      } break;
      default: { CString t = ToCString(RandomText(rng_)); s = t; m = ToStd(t); } break;
    }
  }

  // Every slot reads its model text; blocks are counted exactly once per
  // holder; the empty block is the never-counted one.
  void Check(int op) {
    // Counts the slots per text address. Slots that share a block have the same address, and the
    // bookkeeping record lies directly before the characters, which is why it is read at index -1
    // below.
    std::map<const char *, int> holders;
    for (int i = 0; i < kSlots; ++i) {
      const CString &s = *str_[i];
      const std::string &m = model_[size_t(i)];
      ASSERT_EQ(ToStd(s), m) << "slot " << i << " after op " << op;
      ASSERT_EQ(s.GetLength(), int(m.size()));
      ASSERT_EQ(s.IsEmpty(), m.empty());
      ASSERT_EQ(static_cast<const char *>(s)[m.size()], '\0');
      const CStringData *d = s.GetData();
      if (s.IsSharedEmpty()) {
        // The common empty block carries -1 instead of a count, so its holders are left out of the
        // tally.
        ASSERT_EQ(d->nRefs, -1);
        ASSERT_EQ(d->nAllocLength, 0);
      } else {
        ASSERT_GE(d->nAllocLength, d->nDataLength);
        ++holders[static_cast<const char *>(s)];
      }
    }
    for (const auto &[text, count] : holders)
      ASSERT_EQ(reinterpret_cast<const CStringData *>(text)[-1].nRefs, count) << "after op " << op;
  }

  int sharedTargets() const { return sharedTargets_; }

private:
  void Set(int i, const std::string &text) {
    str_[i].emplace(ToCString(text));
    model_[size_t(i)] = text;
  }

  // From a separate text, or from the tail of a slot's own characters.
  std::string SourceText(int j, int &offset) {
    const std::string &src = model_[size_t(j)];
    // An offset of -1 stands for a separate text. Otherwise it may equal the length, which gives
    // an empty tail: for "hello", offset 2 means "llo" and offset 5 means "".
    offset = OneIn(rng_, 2) || src.empty() ? -1 : Pick(rng_, 0, int(src.size()));
    return offset < 0 ? RandomText(rng_) : src.substr(size_t(offset));
  }
  const char *SourcePointer(int j, int offset, const std::string &text) {
    // With an offset the pointer leads into the live characters of slot j. When that is also the
    // target, the assignment or append must read its source correctly while replacing it. It has
    // to be used before slot j changes.
    return offset < 0 ? text.c_str() : static_cast<const char *>(*str_[j]) + offset;
  }

  void AssignText(int i, int j) {
    int offset;
    std::string text = SourceText(j, offset);
    // An empty text is passed as a null pointer half of the time, since both must give an empty
    // string.
    if (offset < 0 && text.empty() && OneIn(rng_, 2)) {
      *str_[i] = static_cast<const char *>(nullptr);
    } else {
      *str_[i] = SourcePointer(j, offset, text);
    }
    model_[size_t(i)] = text;
  }

  void AppendText(int i, int j) {
    int offset;
    std::string text = SourceText(j, offset);
    *str_[i] += SourcePointer(j, offset, text);
    model_[size_t(i)] += text;
  }

  void Concatenate(int i, int j) {
    // Copies are taken first because the target is also an operand. They share its block, so
    // assigning the result must not disturb them.
    const CString a = *str_[i], b = *str_[j];
    const std::string ma = model_[size_t(i)], mb = model_[size_t(j)];
    std::string t = RandomText(rng_);
    char c = RandomChar(rng_);
    CString &s = *str_[i];
    std::string &m = model_[size_t(i)];
    switch (Pick(rng_, 0, 4)) {
      case 0: s = a + b; m = ma + mb; break;
      case 1: s = a + t.c_str(); m = ma + t; break;
      case 2: s = t.c_str() + b; m = t + mb; break;
      case 3: s = a + c; m = ma + c; break;
      default: s = c + b; m = c + mb; break;
    }
    // An empty result must use the common empty block and not a block of its own.
    if (m.empty()) {
      ASSERT_TRUE(s.IsSharedEmpty());
    }
  }

  // Five changes that rewrite a text where it stands. Step also calls this while a copy shares the
  // block, so each of them must first give the string a block of its own.
  void ChangeInPlace(CString &s, std::string &m) {
    switch (Pick(rng_, 0, 4)) {
      case 0: s.MakeUpper(); std::transform(m.begin(), m.end(), m.begin(), AsciiUpper); break;
      case 1: s.MakeLower(); std::transform(m.begin(), m.end(), m.begin(), AsciiLower); break;
      case 2: s.MakeReverse(); std::reverse(m.begin(), m.end()); break;
      case 3: {
        s.TrimLeft();
        size_t k = 0;
        while (k < m.size() && IsBlank(m[k])) ++k;
        m.erase(0, k);
      } break;
      default:
        s.TrimRight();
        while (!m.empty() && IsBlank(m.back())) m.pop_back();
        break;
    }
  }

  void CutInto(int i, int j) {
    const CString &src = *str_[j];
    const std::string &m = model_[size_t(j)];
    int len = int(m.size());
    // Both numbers run from 3 below zero to 3 past the length, so negative and oversized arguments
    // are covered on either side.
    int a = Pick(rng_, -3, len + 3), b = Pick(rng_, -3, len + 3);
    CString cut;
    std::string expect;
    switch (Pick(rng_, 0, 3)) {
      case 0: cut = src.Mid(a, b); expect = ModelMid(m, a, b); break;
      // The one-argument form is the two-argument one with a count of len - a. For a = -2 and
      // length 5 that count is 7, which ModelMid limits to the whole text.
      case 1: cut = src.Mid(a); expect = ModelMid(m, a, len - a); break;
      case 2: cut = src.Left(b); expect = ModelLeft(m, b); break;
      default: cut = src.Right(b); expect = ModelRight(m, b); break;
    }
    ASSERT_EQ(ToStd(cut), expect) << "cut " << a << "," << b << " of '" << m << "'";
    ASSERT_EQ(cut.IsSharedEmpty(), expect.empty());
    *str_[i] = cut;
    model_[size_t(i)] = expect;
  }

  void CheckSearches(const CString &s, const std::string &m) {
    char c = RandomChar(rng_);
    // An empty search text is found at position 0, while an empty set of characters is never found
    // and gives -1.
    std::string sub = RandomText(rng_, 3);
    std::string set = RandomText(rng_, 3);
    ASSERT_EQ(s.Find(c), ModelFind(m.find(c)));
    ASSERT_EQ(s.ReverseFind(c), ModelFind(m.rfind(c)));
    ASSERT_EQ(s.Find(sub.c_str()), ModelFind(m.find(sub)));
    ASSERT_EQ(s.FindOneOf(set.c_str()), ModelFind(m.find_first_of(set)));
  }

  void CheckCompares(const CString &s, const std::string &m, const std::string &other, const CString &otherStr) {
    std::string text = OneIn(rng_, 2) ? other : RandomText(rng_, 3);
    // Compare is held to exactly -1, 0 or 1, while for CompareNoCase just the sign counts.
    ASSERT_EQ(s.Compare(text.c_str()), Sign(m.compare(text)));
    ASSERT_EQ(Sign(s.CompareNoCase(text.c_str())), ModelCompareNoCase(m, text));
    ASSERT_EQ(s == otherStr, m == other);
    ASSERT_EQ(s != text.c_str(), m != text);
  }

  void WriteThroughBuffer(CString &s, std::string &m) {
    int n = Pick(rng_, 0, 24);
    if (OneIn(rng_, 3)) {
      char *p = s.GetBufferSetLength(n);
      // The text is padded to at least n characters and then cut to n, because RandomText may
      // return fewer or more than asked. All n characters of the buffer are written.
      std::string fill = RandomText(rng_, n).append(size_t(n), 'f').substr(0, size_t(n));
      std::memcpy(p, fill.data(), fill.size());
      m = fill;
      return;
    }
    char *p = s.GetBuffer(n);
    if (n == 0) {  // nothing written: the text stays as it was
      // Passing -1 takes the length from the closing zero, which is still the old one here.
      s.ReleaseBuffer(-1);
      return;
    }
    std::string text = RandomText(rng_, n).substr(0, size_t(n));
    std::memcpy(p, text.data(), text.size());
    // Either the zero is written and the length is measured, or the length is given. In the second
    // case ReleaseBuffer must write the zero itself, which Check verifies.
    if (OneIn(rng_, 2)) {
      p[text.size()] = '\0';
      s.ReleaseBuffer(-1);
    } else {
      s.ReleaseBuffer(int(text.size()));
    }
    m = text;
  }

  void FormatInto(int i, int j) {
    CString &s = *str_[i];
    const char *arg = *str_[j];  // may be the target's own text
    // The expected text is made from the model's copy, because arg may point into the string that
    // Format is about to overwrite.
    std::string argText = model_[size_t(j)];
    int32_t n = int32_t(Pick(rng_, -100000, 100000));
    // Dividing by 7 gives long fractions, so the two decimals printed below depend on rounding.
    double d = Pick(rng_, -99999, 99999) / 7.0;
    char c = RandomChar(rng_);
    std::string expect;
    switch (Pick(rng_, 0, 5)) {
      case 0: s.Format("%s|%d", arg, n); expect = ModelPrintf("%s|%d", argText.c_str(), n); break;
      case 1: s.Format("[%-8s]%5.2f", arg, d); expect = ModelPrintf("[%-8s]%5.2f", argText.c_str(), d); break;
      case 2: s.Format("%c%c%%%x", c, c, n); expect = ModelPrintf("%c%c%%%x", c, c, n); break;
      // The values are 32 bits wide, so the model prints them with %d and %u: for n = -1 the
      // second number must be 4294967295.
      case 3: s.Format("%ld/%lu", LONG(n), ULONG(n)); expect = ModelPrintf("%d/%u", n, uint32_t(n)); break;
      case 4: {
        // The star takes the field width from the arguments, so w must be consumed before n.
        // "%.3s" keeps at most three characters of arg.
        int w = Pick(rng_, 0, 40);
        s.Format("%.3s%*d", arg, w, n);
        expect = ModelPrintf("%.3s%*d", argText.c_str(), w, n);
      } break;
      // A null text argument must print as "(null)" and not be followed.
      default: s.Format("%s", static_cast<const char *>(nullptr)); expect = "(null)"; break;
    }
    model_[size_t(i)] = expect;
  }

  Rng rng_;
  // Optional slots allow a string to be destroyed and built again, so that copy construction can
  // be tested too.
  std::optional<CString> str_[kSlots];
  std::vector<std::string> model_ = std::vector<std::string>(kSlots);
  int sharedTargets_ = 0;
};

TEST(FoundationModel, StringsAgainstStdString) {
  // The sequence did exercise writes to shared blocks.
  RunModel<StringModel>([](const StringModel &model) { EXPECT_GT(model.sharedTargets(), 100); });
}

// A copy still reads its old text after the original changes, also when the
// original's block has room to change in place.
TEST(FoundationModel, CopyKeepsItsTextWhenTheOriginalChanges) {
  struct Case {
    const char *name;
    void (*change)(CString &);
    const char *expected;
  };
  // Each change starts from "abc" and is listed with the text that the original must hold
  // afterwards.
  const Case cases[] = {
      {"append", [](CString &s) { s += "xyz"; }, "abcxyz"},
      {"append char", [](CString &s) { s += '!'; }, "abc!"},
      {"assign text", [](CString &s) { s = "zz"; }, "zz"},
      {"assign char", [](CString &s) { s = 'q'; }, "q"},
      {"assign empty", [](CString &s) { s = CString(); }, ""},
      {"format", [](CString &s) { s.Format("%d", 12); }, "12"},
      {"buffer", [](CString &s) { std::strcpy(s.GetBuffer(4), "wxyz"); s.ReleaseBuffer(); }, "wxyz"},
      {"set length", [](CString &s) { std::memset(s.GetBufferSetLength(2), 'k', 2); }, "kk"},
      {"empty", [](CString &s) { s.Empty(); }, ""},
      {"set at", [](CString &s) { s.SetAt(1, 'B'); }, "aBc"},
      {"upper", [](CString &s) { s.MakeUpper(); }, "ABC"},
  };
  for (const Case &c : cases) {
    CString original("abc");
    original.GetBuffer(16);  // room to spare: changes could happen in place
    original.ReleaseBuffer();
    // Original and copy now share one block. After the change the copy must be its sole holder,
    // which the count of 1 below confirms.
    CString copy(original);
    c.change(original);
    EXPECT_STREQ(original, c.expected) << c.name;
    EXPECT_STREQ(copy, "abc") << c.name;
    EXPECT_EQ(copy.GetData()->nRefs, 1) << c.name;
  }
}

// Assigning a null text to a string that owns an unshared block empties it
// in place; the copy of nothing must not hand a null source to memmove
// (undefined behaviour, fatal under the sanitizers).
TEST(FoundationModel, AssigningNullTextToAnOwnedBlockEmptiesIt) {
  CString s("abc");
  // The block address is remembered to show that the assignment keeps the block instead of
  // switching to the common empty one.
  const char *block = s;
  s = static_cast<const char *>(nullptr);
  EXPECT_EQ(static_cast<const char *>(s), block);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_STREQ(s, "");
  s = static_cast<const unsigned char *>(nullptr);
  EXPECT_STREQ(s, "");
}

// ---- arrays ---------------------------------------------------------------------------

void *Ptr(int v) { return reinterpret_cast<void *>(intptr_t(v)); }

// Tells ArrayModel how to make, pass and read elements. The pointers are made-up numbers that are
// compared but never followed.
struct PtrElements {
  using Array = CPtrArray;
  using Model = void *;
  // One value in six is null, and the rest come from 40 addresses, so equal elements occur often.
  static Model Random(Rng &rng) { return OneIn(rng, 6) ? nullptr : Ptr(Pick(rng, 1, 40) * 16); }
  static void *Arg(Model m) { return m; }
  static Model Read(void *e) { return e; }
  static constexpr bool kBig = true;  // cheap enough for the 1024-step sizes
};
// The same interface for strings: Arg builds a temporary CString, and Read compares by stored
// length. The large sizes are turned off because Check reads every element after every operation.
struct StringElements {
  using Array = CStringArray;
  using Model = std::string;
  static Model Random(Rng &rng) { return RandomText(rng, 4); }
  static CString Arg(const Model &m) { return ToCString(m); }
  static Model Read(const CString &e) { return ToStd(e); }
  static constexpr bool kBig = false;
};

// The growth rule, written out: exact first allocation, then steps of the
// grow-by or size/8 clamped to 4..1024; only size 0 frees the buffer.
struct CapacityModel {
  int capacity = 0;
  int growBy = 0;
  // At size 100 and capacity 100 without a grow-by, going to 101 steps by 100 / 8 = 12, to 112.
  // Size 8 would give 1 and is raised to 4; size 9000 would give 1125 and is held at 1024.
  // Shrinking to a size above 0 leaves the capacity alone.
  void SetSize(int oldSize, int n) {
    if (n == 0) capacity = 0;
    else if (capacity == 0) capacity = n;
    else if (n > capacity) {
      int step = growBy ? growBy : std::clamp(oldSize / 8, 4, 1024);
      capacity = std::max(n, capacity + step);
    }
  }
};

// Runs an array beside a vector and predicts its capacity through CapacityModel. The size before
// the change decides the growth step, so the capacity is always updated before the vector.
template <class E> class ArrayModel {
  using M = typename E::Model;

public:
  explicit ArrayModel(unsigned seed) : rng_(seed) {}

  void Step() {
    int size = int(model_.size());
    // After a jump to the large sizes this soon brings the array back to at most 60 elements,
    // because Check reads all of them.
    if (size > 1000 && OneIn(rng_, 3)) return Resize(Pick(rng_, 0, 60));
    switch (Pick(rng_, 0, 12)) {
      case 0:
        if (OneIn(rng_, 3)) {  // a new grow-by, stored before the size is applied
          caps_.growBy = OneIn(rng_, 2) ? 0 : Pick(rng_, 1, 7);
          arr_.SetSize(size, caps_.growBy);
          Grow(size);
        }
        Resize(OneIn(rng_, 4) ? 0 : Pick(rng_, 0, size + 20));
        break;
      case 1: case 2: {  // Add, now and then of one of its own elements
        M v = size && OneIn(rng_, 3) ? model_[size_t(Pick(rng_, 0, size - 1))] : E::Random(rng_);
        int k = size && OneIn(rng_, 3) ? Pick(rng_, 0, size - 1) : -1;
        // With k set, the argument refers to an element inside the array's own buffer, which this
        // very call may have to replace.
        int index = k >= 0 ? arr_.Add(arr_[k]) : arr_.Add(E::Arg(v));
        if (k >= 0) v = model_[size_t(k)];
        ASSERT_EQ(index, size);
        Grow(size + 1);
        model_.push_back(v);
      } break;
      case 3: {
        // The index may lie up to 8 past the end. The elements between the old end and the index
        // must then be zero or empty.
        int k = Pick(rng_, 0, size + 8);
        M v = E::Random(rng_);
        arr_.SetAtGrow(k, E::Arg(v));
        if (k >= size) {
          Grow(k + 1);
          model_.resize(size_t(k) + 1);
        }
        model_[size_t(k)] = v;
      } break;
      case 4:
        if (size) {
          int k = Pick(rng_, 0, size - 1), from = Pick(rng_, 0, size - 1);
          arr_.SetAt(k, arr_[from]);
          model_[size_t(k)] = model_[size_t(from)];
        }
        break;
      case 5: InsertValue(size); break;
      case 6: InsertArray(size); break;
      case 7: case 8:
        if (size) {
          // The count never runs past the end. Removing does not change the capacity, even when
          // the last element goes.
          int k = Pick(rng_, 0, size - 1), n = Pick(rng_, 1, std::min(5, size - k));
          arr_.RemoveAt(k, n);
          model_.erase(model_.begin() + k, model_.begin() + k + n);
        }
        break;
      case 9: {
        bool self = OneIn(rng_, 3);
        // A copy of the model is taken because appending the array to itself reads the elements it
        // is extending.
        std::vector<M> extra = self ? model_ : RandomModel();
        typename E::Array other;
        Fill(other, extra);
        ASSERT_EQ(arr_.Append(self ? arr_ : other), size);
        Grow(size + int(extra.size()));
        model_.insert(model_.end(), extra.begin(), extra.end());
      } break;
      case 10:
        if (OneIn(rng_, 4)) {
          arr_.RemoveAll();
          Resize(0);
        }
        break;
      // The capacity drops to the size exactly; for an empty array that means no buffer.
      case 11: arr_.FreeExtra(); caps_.capacity = size; break;
      default:
        // From 8192 elements on, an eighth of the size reaches the upper limit of 1024, so later
        // growth exercises that limit.
        if (E::kBig && OneIn(rng_, 60)) Resize(Pick(rng_, 8190, 8210));  // automatic step of 1024
        break;
    }
  }

  void Check(int op) {
    ASSERT_EQ(arr_.GetSize(), int(model_.size())) << "after op " << op;
    ASSERT_EQ(arr_.GetUpperBound(), int(model_.size()) - 1);
    ASSERT_EQ(arr_.GetCapacity(), caps_.capacity) << "after op " << op;
    // A buffer exists exactly when the capacity is above 0, even if the array holds no elements.
    ASSERT_EQ(arr_.GetData() == nullptr, caps_.capacity == 0);
    for (size_t k = 0; k < model_.size(); ++k) ASSERT_EQ(E::Read(arr_[int(k)]), model_[k]) << "element " << k << " after op " << op;
  }

private:
  std::vector<M> RandomModel() {
    std::vector<M> v(size_t(Pick(rng_, 0, 6)));
    for (M &e : v) e = E::Random(rng_);
    return v;
  }
  static void Fill(typename E::Array &a, const std::vector<M> &v) {
    for (const M &e : v) a.Add(E::Arg(e));
  }

  // Must run before model_ changes, because its current size serves as the old size in the growth
  // rule.
  void Grow(int n) { caps_.SetSize(int(model_.size()), n); }
  void Resize(int n) {
    arr_.SetSize(n);
    Grow(n);
    model_.resize(size_t(n));  // new elements are zero or empty
  }

  void InsertValue(int size) {
    int k = Pick(rng_, 0, size + 4), n = Pick(rng_, 1, 4);
    bool own = size && OneIn(rng_, 3);
    int from = own ? Pick(rng_, 0, size - 1) : 0;
    M v = own ? model_[size_t(from)] : E::Random(rng_);
    // An own element moves when the gap opens, so the array must take its value first. The model
    // read v before anything changed.
    if (own) arr_.InsertAt(k, arr_[from], n); else arr_.InsertAt(k, E::Arg(v), n);
    OpenGap(size, k, n);
    std::fill_n(model_.begin() + k, n, v);
  }

  void InsertArray(int size) {
    int k = Pick(rng_, 0, size + 4);
    bool self = OneIn(rng_, 3);
    // Copied first, since inserting a vector's own elements while it grows would read moved
    // storage.
    std::vector<M> extra = self ? model_ : RandomModel();
    typename E::Array other;
    Fill(other, extra);
    arr_.InsertAt(k, self ? &arr_ : &other);
    // Inserting an empty array changes nothing, even at an index past the end: neither size nor
    // capacity grows.
    if (extra.empty()) return;
    OpenGap(size, k, int(extra.size()));
    std::copy(extra.begin(), extra.end(), model_.begin() + k);
  }

  // Inside the array the tail moves up; at or beyond the end the size
  // becomes index + count.
  void OpenGap(int size, int k, int n) {
    // With size 5 and a gap of 2, index 2 gives size 7 and moves three elements up. Index 7 gives
    // size 9 and leaves elements 5 and 6 zero or empty.
    if (k < size) {
      Grow(size + n);
      model_.insert(model_.begin() + k, size_t(n), M());
    } else {
      Grow(k + n);
      model_.resize(size_t(k + n));
    }
  }

  Rng rng_;
  typename E::Array arr_;
  std::vector<M> model_;
  CapacityModel caps_;
};

TEST(FoundationModel, PointerArrayAgainstVector) { RunModel<ArrayModel<PtrElements>>(); }
TEST(FoundationModel, StringArrayAgainstVector) { RunModel<ArrayModel<StringElements>>(); }

// ---- lists ------------------------------------------------------------------------------

struct PtrListElements {
  using List = CPtrList;
  using Model = void *;
  // Only nine values, null among them, so that Find often meets duplicates.
  static Model Random(Rng &rng) { return Ptr(Pick(rng, 0, 8) * 16); }
  static void *Arg(Model m) { return m; }
  static void *ArgOf(void *&e) { return e; }
  static Model Read(void *e) { return e; }
};
// Strings go in as plain text pointers. ArgOf hands over a pointer into a node's own characters,
// so that adding from the list itself is covered.
struct StringListElements {
  using List = CStringList;
  using Model = std::string;
  static Model Random(Rng &rng) { return RandomText(rng, 1); }
  static const char *Arg(const Model &m) { return m.c_str(); }
  static const char *ArgOf(CString &e) { return e; }  // a node's own text
  static Model Read(const CString &e) { return ToStd(e); }
};

// Runs a list beside a vector whose order matches the list from head to tail. Positions are
// compared as well as values, so Find must answer the exact node and not just an equal one.
template <class E> class ListModel {
  using M = typename E::Model;

public:
  explicit ListModel(unsigned seed) : rng_(seed) {}

  void Step() {
    int n = int(model_.size());
    switch (Pick(rng_, 0, 9)) {
      case 0: case 1: {
        bool own = n && OneIn(rng_, 4);
        M v = own ? model_.back() : E::Random(rng_);
        // The argument comes from the tail node of the same list, so it must stay readable while
        // the new node is added.
        POSITION pos = own ? list_.AddHead(E::ArgOf(list_.GetTail())) : list_.AddHead(E::Arg(v));
        ASSERT_EQ(pos, list_.GetHeadPosition());
        model_.insert(model_.begin(), v);
      } break;
      case 2: case 3: {
        bool own = n && OneIn(rng_, 4);
        M v = own ? model_.front() : E::Random(rng_);
        POSITION pos = own ? list_.AddTail(E::ArgOf(list_.GetHead())) : list_.AddTail(E::Arg(v));
        ASSERT_EQ(pos, list_.GetTailPosition());
        model_.push_back(v);
      } break;
      case 4:
        if (n) {
          ASSERT_EQ(E::Read(list_.RemoveHead()), model_.front());
          model_.erase(model_.begin());
        }
        break;
      case 5:
        if (n) {
          ASSERT_EQ(E::Read(list_.RemoveTail()), model_.back());
          model_.pop_back();
        }
        break;
      case 6:
        if (n) {
          int k = Pick(rng_, 0, n - 1);
          list_.RemoveAt(At(k));
          model_.erase(model_.begin() + k);
        }
        break;
      case 7:
        if (n) {
          int k = Pick(rng_, 0, n - 1);
          M v = E::Random(rng_);
          list_.SetAt(At(k), E::Arg(v));
          model_[size_t(k)] = v;
        }
        break;
      case 8: {  // Find from the head or after a start node
        M v = E::Random(rng_);
        int start = n && OneIn(rng_, 2) ? Pick(rng_, 0, n - 1) : -1;
        POSITION found = list_.Find(E::Arg(v), start < 0 ? nullptr : At(start));
        // The search begins after the start node: a start of 2 looks from index 3, and -1 looks
        // from the head.
        auto it = std::find(model_.begin() + (start + 1), model_.end(), v);
        ASSERT_EQ(found, it == model_.end() ? nullptr : At(int(it - model_.begin())));
      } break;
      default:
        if (OneIn(rng_, 5)) {
          list_.RemoveAll();
          model_.clear();
        }
        break;
    }
  }

  // Same elements forwards and backwards, ends and count.
  void Check(int op) {
    ASSERT_EQ(list_.GetCount(), int(model_.size())) << "after op " << op;
    ASSERT_EQ(list_.IsEmpty(), model_.empty());
    ASSERT_EQ(list_.GetHeadPosition() == nullptr, model_.empty());
    ASSERT_EQ(list_.GetTailPosition() == nullptr, model_.empty());
    std::vector<M> forward, backward;
    // GetNext answers the current element and moves pos on, so it becomes null after the last
    // node. The second walk uses the backward links, which a wrong insert or removal could break
    // on their own.
    for (POSITION pos = list_.GetHeadPosition(); pos;) forward.push_back(E::Read(list_.GetNext(pos)));
    for (POSITION pos = list_.GetTailPosition(); pos;) backward.push_back(E::Read(list_.GetPrev(pos)));
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(forward, model_) << "after op " << op;
    ASSERT_EQ(backward, model_) << "after op " << op;
    if (!model_.empty()) {
      ASSERT_EQ(E::Read(list_.GetHead()), model_.front());
      ASSERT_EQ(E::Read(list_.GetTail()), model_.back());
    }
  }

private:
  // Walks k links from the head, so k must be below the element count.
  POSITION At(int k) {
    POSITION pos = list_.GetHeadPosition();
    while (k-- > 0) list_.GetNext(pos);
    return pos;
  }

  Rng rng_;
  typename E::List list_{10};
  std::vector<M> model_;
};

TEST(FoundationModel, PointerListAgainstVector) { RunModel<ListModel<PtrListElements>>(); }
TEST(FoundationModel, StringListAgainstVector) { RunModel<ListModel<StringListElements>>(); }

// ---- maps --------------------------------------------------------------------------------

// The hashes, written out independently of the containers.
uint32_t ModelHash(const std::string &key) {
  uint32_t h = 0;
  // Bytes are added as signed values and the sum wraps at 32 bits. "ab" gives 97 * 33 + 98 = 3299,
  // bucket 1 of 17. The byte 0xE9 counts as -23, so treating it as unsigned would choose other
  // buckets.
  for (char c : key) h = h * 33u + uint32_t(int32_t(static_cast<signed char>(c)));
  return h;
}
// The low four bits are dropped, so keys 16 and 17 share a hash and must be told apart by
// comparing the keys.
uint32_t ModelHash(DWORD key) { return key >> 4; }

struct StringKeyMap {
  using Map = CMapStringToPtr;
  using Key = std::string;
  using Value = void *;
  // 85 keys of up to three bytes: repeats, shared buckets, a byte above 0x7F.
  static Key RandomKey(Rng &rng) {
    static const char kBytes[] = "abZ\xE9";
    std::string key(size_t(Pick(rng, 0, 3)), ' ');
    for (char &c : key) c = kBytes[Pick(rng, 0, 3)];
    return key;
  }
  static Value RandomValue(Rng &rng) { return Ptr(Pick(rng, 1, 1000) * 8); }
  static const char *Arg(const Key &k) { return k.c_str(); }
  static Key Read(const CString &k) { return ToStd(k); }
  using NativeKey = CString;
};
// Number keys, chosen to collide despite being different.
struct DWordKeyMap {
  using Map = CMap<DWORD, DWORD, DWORD, DWORD>;
  using Key = DWORD;
  using Value = DWORD;
  static Key RandomKey(Rng &rng) {
    if (OneIn(rng, 20)) return 0xFFFFFFFFu;
    // Multiples of 16 up to 480, and one time in four 1 to 3 is added, which keeps the hash but
    // makes another key.
    return DWORD(Pick(rng, 0, 30)) * 16u + DWORD(OneIn(rng, 4) ? Pick(rng, 1, 3) : 0);
  }
  static Value RandomValue(Rng &rng) { return DWORD(Pick(rng, 1, 1000000)); }
  static DWORD Arg(Key k) { return k; }
  static Key Read(DWORD k) { return k; }
  using NativeKey = DWORD;
};

// Runs a map beside a std::map that also records insertion order. Together with the hash functions
// above, this predicts the exact visiting order, so a key in the wrong bucket or chain position is
// noticed although lookups might still work.
template <class E> class MapModel {
  using K = typename E::Key;
  using V = typename E::Value;
  struct Entry {
    V value;
    uint64_t seq;  // insertion order: newest first within a bucket
  };

public:
  explicit MapModel(unsigned seed) : rng_(seed) {}

  void Step() {
    K key = E::RandomKey(rng_);
    auto it = model_.find(key);
    switch (Pick(rng_, 0, 9)) {
      case 0: case 1: case 2: {
        V v = E::RandomValue(rng_);
        // Both ways must insert a new key and replace the value of an existing one.
        if (OneIn(rng_, 2)) map_.SetAt(E::Arg(key), v); else map_[E::Arg(key)] = v;
        Store(key, v);
      } break;
      case 3: {  // reading through the index operator inserts a zero value
        V got = map_[E::Arg(key)];
        ASSERT_EQ(got, it == model_.end() ? V() : it->second.value);
        if (it == model_.end()) Store(key, V());
      } break;
      case 4: case 5: {
        V got{};
        BOOL found = map_.Lookup(E::Arg(key), got);
        ASSERT_EQ(bool(found), it != model_.end());
        if (found) {
          ASSERT_EQ(got, it->second.value);
        }
      } break;
      case 6: case 7: {
        ASSERT_EQ(bool(map_.RemoveKey(E::Arg(key))), it != model_.end());
        if (it != model_.end()) {
          model_.erase(it);
          // Removing the last key also frees the bucket table, just as RemoveAll does.
          if (model_.empty()) table_ = false;
        }
      } break;
      case 8:
        if (OneIn(rng_, 6)) {
          map_.RemoveAll();
          model_.clear();
          table_ = false;
        }
        break;
      default:
        // The bucket count changes only while the map is empty, since stored keys are placed by
        // the old count. The second argument decides whether the table is made now or at the first
        // insertion. With one bucket every key collides.
        if (model_.empty()) {  // a new bucket count changes the visiting order
          static const UINT kSizes[] = {1, 2, 3, 17, 31, 101};
          size_ = kSizes[Pick(rng_, 0, 5)];
          table_ = OneIn(rng_, 2);
          map_.InitHashTable(size_, table_);
        }
        break;
    }
  }

  // Count, table state and the whole iteration: each key once, bucket by
  // bucket, newest first within a bucket.
  void Check(int op) {
    ASSERT_EQ(map_.GetCount(), int(model_.size())) << "after op " << op;
    ASSERT_EQ(map_.IsEmpty(), model_.empty());
    ASSERT_EQ(map_.GetHashTableSize(), size_);
    ASSERT_EQ(map_.HasHashTable(), table_) << "after op " << op;
    ASSERT_EQ(map_.GetStartPosition() == nullptr, model_.empty());
    std::vector<std::tuple<uint32_t, uint64_t, K>> order;
    // Inverting the sequence number makes a newer entry the smaller one, so a plain ascending sort
    // puts the newest first within each bucket.
    for (const auto &[key, entry] : model_) order.emplace_back(ModelHash(key) % size_, ~entry.seq, key);
    std::sort(order.begin(), order.end());
    std::vector<std::pair<K, V>> expected, visited;
    for (const auto &t : order) expected.emplace_back(std::get<2>(t), model_.at(std::get<2>(t)).value);
    POSITION pos = map_.GetStartPosition();
    // The size limit ends the walk if the chain runs in a circle. It allows one visit too many,
    // which then makes the comparison fail.
    while (pos && visited.size() <= model_.size()) {
      typename E::NativeKey key{};
      V value{};
      map_.GetNextAssoc(pos, key, value);
      visited.emplace_back(E::Read(key), value);
    }
    ASSERT_EQ(visited, expected) << "after op " << op;
  }

private:
  void Store(const K &key, V v) {
    // An existing key keeps its sequence number when its value is replaced, so its place in the
    // order stays. A key that was removed and stored again gets a new number and moves to the
    // front of its bucket.
    auto [it, inserted] = model_.try_emplace(key, Entry{v, seq_});
    if (inserted) ++seq_; else it->second.value = v;
    table_ = true;
  }

  Rng rng_;
  typename E::Map map_{10};
  std::map<K, Entry> model_;
  uint64_t seq_ = 0;
  // The bucket count a new map is expected to report before InitHashTable is called. The table
  // itself does not exist until the first insertion.
  UINT size_ = 17;
  bool table_ = false;
};

TEST(FoundationModel, StringKeyMapAgainstStdMap) { RunModel<MapModel<StringKeyMap>>(); }
TEST(FoundationModel, DWordKeyMapAgainstStdMap) { RunModel<MapModel<DWordKeyMap>>(); }

}  // namespace
