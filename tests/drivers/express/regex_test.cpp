/*
 * Compiles name patterns with XpRegComp, runs them with XpRegExec and checks match results, error
 * numbers, program bytes and recorded positions. Programs that should compile come from Compile,
 * which hands them over in a smart pointer that frees them. Match positions are stored in the
 * program itself, so they must be read before the program is freed. Some tests overwrite single
 * program bytes to reach the matcher's own checks, and others use inputs that exceed its limits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "XpRegex.h"

namespace xp {
namespace {

// Programs have to go back through XpRegFree, which the default deleter of unique_ptr would not
// call.
struct ProgramDeleter {
  void operator()(XpRegProgram *p) const { XpRegFree(p); }
};
using Program = std::unique_ptr<XpRegProgram, ProgramDeleter>;

// For patterns that must compile. error starts at -1, so the check also proves that success writes
// kRegOk. On failure the test is marked failed and the pointer may be null.
Program Compile(const char *pattern) {
  int error = -1;
  Program p(XpRegComp(pattern, &error));
  EXPECT_EQ(error, kRegOk) << pattern;
  return p;
}

struct MatchCase {
  const char *pattern;
  const char *name;
  int matches;
};

// The cases tell the wildcards apart: % takes any run of characters, _ exactly one, and * a run
// that admits "_1998" but neither "-1998" nor "x". A comma separates alternatives, @ repeats zero
// or more times, and without ^ the match may begin inside the name.
TEST(PatternMatcher, MatchesNamesAsTheSyntaxSays) {
  const MatchCase cases[] = {
      {"^SALES%$", "SALES", 1},       {"^SALES%$", "SALES_1998", 1}, {"^SALES%$", "XSALES", 0},
      {"^SALES*$", "SALES_1998", 1},  {"^SALES*$", "SALES-1998", 0}, {"^SALES*$", "SALES", 1},
      {"^SALES*$", "SALESx", 0},      {"^A_C$", "ABC", 1},           {"^A_C$", "AC", 0},
      {"^A_C$", "ABBC", 0},           {"^TEMP,^WORK", "TEMP1", 1},   {"^TEMP,^WORK", "WORKX", 1},
      {"^TEMP,^WORK", "MYTEMP", 0},   {"A@", "", 1},                 {"A@", "BBB", 1},
      {"^sales$", "SALES", 0},        {"^sales$", "sales", 1},       {"^(A,B)+$", "ABBA", 1},
      {"^(A,B)+$", "ABC", 0},         {"^AB?C$", "AC", 1},           {"^AB?C$", "ABC", 1},
      {"^AB?C$", "ABBC", 0},          {"^AB+C$", "ABBBC", 1},        {"^AB+C$", "AC", 0},
      {"^[A-C]@$", "ABCCBA", 1},      {"^[A-C]@$", "ABD", 0},        {"^[A-C]@$", "", 1},
      {"^[^0-9]+$", "ABC", 1},        {"^[^0-9]+$", "A1", 0},        {"^[]X]$", "]", 1},
      {"^[]X]$", "X", 1},             {"^[-A]$", "-", 1},            {"^[A-]$", "-", 1},
      {"^A\\,B$", "A,B", 1},          {"^A\\%$", "A%", 1},           {"^A\\%$", "AB", 0},
      {"TIME", "MYTIMEDIM", 1},       {"TIME", "MYTIMDIM", 0},       {"^%_$", "", 0},
      {"^%_$", "X", 1},               {"^*$", "A_1", 1},             {"^*$", "a", 0},
      {"^ABC@D$", "ABD", 1},          {"^ABC@D$", "ABCCD", 1},       {"^ABC@D$", "ABCBD", 0},
      {"^(A)(B)(C)(D)(E)(F)(G)(H)(I)$", "ABCDEFGHI", 1},
      {"^\xE9t\xE9$", "\xE9t\xE9", 1},  // 8-bit names compare byte for byte
      {"^[\xE0-\xEF]+$", "\xE9\xE8", 1},
  };
  for (const MatchCase &c : cases) {
    Program p = Compile(c.pattern);
    // Stops here, since p is handed to the matcher next.
    ASSERT_NE(p, nullptr) << c.pattern;
    int error = -1;
    EXPECT_EQ(XpRegExec(p.get(), c.name, &error), c.matches) << c.pattern << " on \"" << c.name << "\"";
    EXPECT_EQ(error, kRegOk) << c.pattern;
  }
}

struct ErrorCase {
  const char *pattern;
  int code;
};

TEST(PatternMatcher, RejectsBadPatternsWithTheirNumbers) {
  // One group more than the nine that the matching test compiles with success.
  const std::string tenGroups = "(A)(B)(C)(D)(E)(F)(G)(H)(I)(J)";
  std::string tooBig;
  // 1100 classes of 30 bytes come to 33,000 bytes.
  for (int i = 0; i < 1100; ++i) tooBig += "[A-Z]";  // 30 program bytes each
  const ErrorCase cases[] = {
      {nullptr, kRegNullArgument}, {"%@", kRegNestedOperator},      {"*+", kRegNestedOperator},
      {"A@@", kRegNestedOperator}, {"A+?", kRegNestedOperator},     {"@A", kRegNothingBefore},
      {"+A", kRegNothingBefore},   {"(?A)", kRegNothingBefore},     {"(A", kRegUnmatchedParens},
      {"A)", kRegUnmatchedParens}, {"((A)", kRegUnmatchedParens},   {"[Z-A]", kRegBadRange},
      {"[AB", kRegUnmatchedBrackets}, {"[", kRegUnmatchedBrackets}, {"A\\", kRegTrailingEscape},
      {"(A,)@", kRegEmptyOperand}, {"(B@)+", kRegEmptyOperand},     {"(^)@", kRegEmptyOperand},
      {tenGroups.c_str(), kRegTooManyParens}, {tooBig.c_str(), kRegTooBig},
  };
  for (const ErrorCase &c : cases) {
    int error = -1;
    XpRegProgram *p = XpRegComp(c.pattern, &error);
    EXPECT_EQ(p, nullptr) << (c.pattern ? c.pattern : "(null)");
    // p is null when the case passes; the call matters only if a pattern was accepted by mistake.
    XpRegFree(p);
    EXPECT_EQ(error, c.code) << (c.pattern ? c.pattern : "(null)");
  }
  EXPECT_EQ(XpRegComp("A", nullptr), nullptr);  // no error pointer: nothing done
}

TEST(PatternMatcher, ProgramLayoutFollowsTheNodeFormat) {
  Program p = Compile("^A$");
  // magic; BRANCH ->END; BOL ->EXACTLY; EXACTLY "A" ->EOL; EOL ->END; END
  const unsigned char expected[] = {0234, 6, 0, 14, 1, 0, 3, 8, 0, 5, 'A', 0, 2, 0, 3, 0, 0, 0};
  for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(p->program[i], expected[i]) << "byte " << i;
  EXPECT_EQ(p->reganch, 1);
  EXPECT_EQ(p->regstart, 0);

  Program hinted = Compile("SALES%");
  // A pattern that opens with a literal records its first character; the anchored one above
  // records 0.
  EXPECT_EQ(hinted->regstart, 'S');
  EXPECT_EQ(hinted->regmust, nullptr);
  // A branch that starts with a repeat keeps its longest literal.
  Program must = Compile("%SA_SALES%");
  EXPECT_EQ(must->regstart, 0);
  ASSERT_NE(must->regmust, nullptr);
  // The length comes from regmlen. The _ splits the literals into "SA" and "SALES", and the longer
  // one is kept.
  EXPECT_EQ(std::string(must->regmust, static_cast<size_t>(must->regmlen)), "SALES");
  EXPECT_EQ(XpRegExec(must.get(), "XSA1SALES", nullptr), 1);
  EXPECT_EQ(XpRegExec(must.get(), "XSA1SALE", nullptr), 0);
}

TEST(PatternMatcher, RecordsGroupPositionsOfTheMatch) {
  Program p = Compile("(B+)(C)");
  const char *text = "AABBBCD";
  ASSERT_EQ(XpRegExec(p.get(), text, nullptr), 1);
  // Index 0 is the whole match and the others are the groups in order. An end points one past the
  // last character, so "BBBC" runs from 2 to 6.
  EXPECT_EQ(p->startp[0] - text, 2);
  EXPECT_EQ(p->endp[0] - text, 6);
  EXPECT_EQ(p->startp[1] - text, 2);
  EXPECT_EQ(p->endp[1] - text, 5);
  EXPECT_EQ(p->startp[2] - text, 5);
  EXPECT_EQ(p->endp[2] - text, 6);
}

TEST(PatternMatcher, MatchErrorsAnswerNoMatchWithTheirCode) {
  int error = -1;
  EXPECT_EQ(XpRegExec(nullptr, "A", &error), 0);
  EXPECT_EQ(error, kRegNullArgument);
  Program p = Compile("^A$");
  EXPECT_EQ(XpRegExec(p.get(), nullptr, &error), 0);
  EXPECT_EQ(error, kRegNullArgument);

  struct Damage {
    const char *pattern;
    size_t offset;
    unsigned char value;
    int code;
  };
  // The offsets follow the byte layout checked above: in "^A$", byte 6 is the low half of BOL's
  // distance and byte 7 the opcode of EXACTLY. In "A@", byte 7 is the opcode of the node that is
  // repeated.
  const Damage damages[] = {
      {"^A$", 0, 0, kRegCorruptProgram},          // magic byte gone
      {"^A$", 7, 99, kRegMemoryCorruption},       // unknown opcode
      {"^A$", 6, 0, kRegCorruptPointers},         // chain ends before END
      {"A@", 7, 1, kRegCalledInappropriately},    // STAR over a BOL node
  };
  for (const Damage &d : damages) {
    Program q = Compile(d.pattern);
    q->program[d.offset] = d.value;
    error = -1;
    EXPECT_EQ(XpRegExec(q.get(), "A", &error), 0) << d.pattern << " @" << d.offset;
    EXPECT_EQ(error, d.code) << d.pattern << " @" << d.offset;
  }
}

TEST(PatternMatcher, StaysBoundedOnPathologicalPatternsAndNames) {
  // Exponential backtracking is cut off by the step budget.
  Program nested = Compile("^(A+)+$");
  // The final B rules out a match, so the matcher would have to try the ways to cut 40 letters
  // into groups, 2^39 of them.
  std::string name(40, 'A');
  name += 'B';
  int error = -1;
  EXPECT_EQ(XpRegExec(nested.get(), name.c_str(), &error), 0);
  // Giving up returns 0 just like a plain mismatch; only the error code tells them apart.
  EXPECT_EQ(error, kRegTooBig);

  // Recursion grows with the name under a repeated group: cut off by depth.
  Program group = Compile("^(A)@$");
  std::string longName(20000, 'A');
  EXPECT_EQ(XpRegExec(group.get(), longName.c_str(), &error), 0);
  EXPECT_EQ(error, kRegTooBig);
  // A name of ordinary length still matches.
  EXPECT_EQ(XpRegExec(group.get(), std::string(200, 'A').c_str(), &error), 1);
  EXPECT_EQ(error, kRegOk);
}

TEST(PatternMatcher, ProgramsAreIndependentOfEachOther) {
  // Compile and match state is per call: interleaving two programs and a
  // failing compile changes neither.
  Program a = Compile("^SALES%$");
  int error;
  XpRegProgram *bad = XpRegComp("(A", &error);
  EXPECT_EQ(bad, nullptr);
  Program b = Compile("^COST*$");
  // Runs the two programs in turn, on a name that suits only one of them each time.
  EXPECT_EQ(XpRegExec(a.get(), "SALES_X", nullptr), 1);
  EXPECT_EQ(XpRegExec(b.get(), "SALES_X", nullptr), 0);
  EXPECT_EQ(XpRegExec(b.get(), "COST_9", nullptr), 1);
  EXPECT_EQ(XpRegExec(a.get(), "COST_9", nullptr), 0);
}

}  // namespace
}  // namespace xp
