// Pattern matcher for Express object names (EXCLUDE directives).
//
// Syntax: ^ $ anchors, _ any character, % any run, * any run of A-Z 0-9 _,
// [..] classes, ( ) groups, ',' alternation, @ + ? repeats, backslash escape.
// Compile and match keep all their state per call, so programs can be used
// from several places at once; only the subexpression pointers of a program
// are written by a match.
#pragma once

#include "wintypes.h"

namespace xp {

constexpr int kRegMaxSub = 10;

// Error codes of the matcher; regerrorExplain gives their texts.
enum XpRegError : int {
  kRegOk = 0,
  kRegNullArgument = 1,
  kRegTooBig = 2,
  kRegOutOfSpace = 3,
  kRegTooManyParens = 4,
  kRegUnmatchedParens = 5,
  kRegBadTermination = 6,
  kRegEmptyOperand = 7,
  kRegNestedOperator = 8,
  kRegBadRange = 9,
  kRegUnmatchedBrackets = 10,
  kRegUnrecognizable = 11,
  kRegNothingBefore = 12,
  kRegTrailingEscape = 13,
  kRegCannotParse = 14,
  kRegCorruptProgram = 15,
  kRegMemoryCorruption = 16,
  kRegCorruptPointers = 17,
  kRegCalledInappropriately = 18,
};

// A compiled pattern: one heap block holding this header and, behind it,
// the node program. Free it with XpRegFree.
struct XpRegProgram {
  const char *startp[kRegMaxSub];
  const char *endp[kRegMaxSub];
  char regstart;        // first-character hint, 0 = none
  char reganch;         // anchored at the start of the text
  const char *regmust;  // literal every match contains, or null
  INT32 regmlen;
  unsigned char *program;  // points just behind this header
};

// Limits that keep a match bounded on any pattern and any name. A match
// that reaches either stops with kRegTooBig and answers 0.
constexpr UINT32 kRegMaxSteps = 1000000;
constexpr int kRegMaxDepth = 4000;

// Compiles a pattern. Without an error pointer nothing is done (null).
// On failure the code is set and nothing stays allocated.
XpRegProgram *XpRegComp(const char *pattern, int *error);

// 1 when the pattern matches somewhere in the text, else 0 (error codes
// through *error, which may be null).
int XpRegExec(XpRegProgram *prog, const char *text, int *error);

void XpRegFree(XpRegProgram *prog);

}  // namespace xp
