// Two-pass compiler to a node program and a backtracking interpreter.
//
// Node layout: opcode byte, 16-bit offset to the next node (high byte
// first, 0 = none, BACK nodes point backwards), then for EXACTLY, ANYOF and
// ANYBUT a NUL-terminated operand. STAR and PLUS hold their one-character
// operand node right behind them.
#include "XpRegex.h"

#include <cstdlib>
#include <cstring>

namespace xp {
namespace {

// First byte of each program; XpRegExec refuses a block that does not start with it.
constexpr unsigned char kMagic = 0234;

// Group n is coded as OPEN + n and CLOSE + n. With 20 and 30 as bases there is room for n up to 9,
// so kRegMaxSub cannot go beyond 10 without OPEN codes running into CLOSE.
enum Op : unsigned char {
  END = 0, BOL = 1, EOL = 2, ANY = 3, ANYOF = 4, ANYBUT = 5, BRANCH = 6,
  BACK = 7, EXACTLY = 8, NOTHING = 9, STAR = 10, PLUS = 11, OPEN = 20, CLOSE = 30,
};

// Flags passed up the parse.
constexpr int kWorst = 0;     // the worst case
constexpr int kHasWidth = 1;  // never matches the empty text
constexpr int kSimple = 2;    // one character wide, fit for STAR and PLUS
constexpr int kSpStart = 4;   // starts with STAR or PLUS

// Keeps each distance inside a program within the 16-bit offset of a node.
constexpr INT32 kMaxProgram = 32767;
// Ends a literal run. Each character here has its own case in Atom; one added here alone would
// reach Literal with an empty run and fail to compile. A "]" outside a class is not listed and is
// plain text.
constexpr const char *kMeta = "^$_*[(),?+@%\\";
// The set that "*" repeats over. It has no lower case letters, so "*" stops at the first one.
constexpr const char kWordClass[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

// Here "@" is zero or more, "+" one or more and "?" optional. "*" is not a repeat operator but an
// atom of its own.
bool IsRepeat(char c) { return c == '@' || c == '+' || c == '?'; }

inline unsigned char *Operand(unsigned char *p) { return p + 3; }

unsigned char *NextNode(unsigned char *p) {
  int offset = (p[1] << 8) | p[2];
  if (offset == 0) return nullptr;
  return p[0] == BACK ? p - offset : p + offset;
}

// Compiler state, one per XpRegComp call. The first pass only counts
// (code == nullptr), the second emits.
struct Compiler {
  const char *parse = nullptr;
  int npar = 1;
  INT32 size = 0;
  unsigned char *code = nullptr;
  int error = kRegOk;

  bool Sizing() const { return code == nullptr; }

  // Keeps the first error, since a later one would only be a consequence. The returned null is
  // passed up through the whole parse.
  std::nullptr_t Fail(int err) {
    if (error == kRegOk) error = err;
    return nullptr;
  }

  void Emit(unsigned char b) {
    if (Sizing()) {
      if (size < INT32_MAX) ++size;
    } else {
      *code++ = b;
    }
  }

  // Emits a node and returns its address (a non-null dummy while sizing).
  unsigned char *Node(unsigned char op) {
    // Only tells callers that the node was made. It must not be followed or written, which is why
    // Insert, Tail and OpTail return early while sizing.
    static unsigned char dummy;
    if (Sizing()) {
      size = size > INT32_MAX - 3 ? INT32_MAX : size + 3;
      return &dummy;
    }
    unsigned char *ret = code;
    code[0] = op;
    code[1] = code[2] = 0;
    code += 3;
    return ret;
  }

  // Inserts a node in front of an operand emitted already.
  void Insert(unsigned char op, unsigned char *opnd) {
    if (Sizing()) {
      size = size > INT32_MAX - 3 ? INT32_MAX : size + 3;
      return;
    }
    // The operand must be the last thing emitted, as all up to the end of the code moves by 3
    // bytes. Offsets inside it are relative and stay right, but saved addresses behind opnd do
    // not.
    std::memmove(opnd + 3, opnd, static_cast<size_t>(code - opnd));
    code += 3;
    opnd[0] = op;
    opnd[1] = opnd[2] = 0;
  }

  // Sets the next pointer of the last node of a chain.
  void Tail(unsigned char *p, unsigned char *val) {
    if (Sizing()) return;
    // Walks to the end of the chain first, so repeated calls with the same start append one node
    // after another.
    unsigned char *scan = p;
    for (unsigned char *t; (t = NextNode(scan)) != nullptr;) scan = t;
    int offset = scan[0] == BACK ? static_cast<int>(scan - val) : static_cast<int>(val - scan);
    scan[1] = static_cast<unsigned char>((offset >> 8) & 0377);
    scan[2] = static_cast<unsigned char>(offset & 0377);
  }

  // Tail on the operand of a BRANCH; anything else ignores it.
  void OpTail(unsigned char *p, unsigned char *val) {
    if (Sizing() || p == nullptr || p[0] != BRANCH) return;
    Tail(Operand(p), val);
  }

  unsigned char *Alternation(bool paren, int *flagp);
  unsigned char *Branch(int *flagp);
  unsigned char *Element(int *flagp);
  unsigned char *Atom(int *flagp, bool *repeated);
  unsigned char *Class();
  unsigned char *Literal(int *flagp);
  void Repeat(char op, int flags, unsigned char *ret);
};

// Parses branches separated by "," and joins them: branch to branch through the next pointers, and
// the end of each branch's own chain to the closing node, so that whichever branch matches goes on
// behind the group.
unsigned char *Compiler::Alternation(bool paren, int *flagp) {
  *flagp = kHasWidth;
  unsigned char *ret = nullptr;
  int parno = 0;
  if (paren) {
    // Number 0 stands for the whole match, so groups count from 1. As each open group takes a
    // number, this also bounds how deep the parser recurses.
    if (npar >= kRegMaxSub) return Fail(kRegTooManyParens);
    parno = npar++;
    ret = Node(static_cast<unsigned char>(OPEN + parno));
  }
  int flags;
  unsigned char *br = Branch(&flags);
  if (br == nullptr) return nullptr;
  if (ret != nullptr) Tail(ret, br);
  else ret = br;
  // The whole has width only if every branch has: "(AB,)" may match nothing because its second
  // branch is empty.
  if (!(flags & kHasWidth)) *flagp &= ~kHasWidth;
  *flagp |= flags & kSpStart;
  while (*parse == ',') {
    ++parse;
    br = Branch(&flags);
    if (br == nullptr) return nullptr;
    Tail(ret, br);
    if (!(flags & kHasWidth)) *flagp &= ~kHasWidth;
    *flagp |= flags & kSpStart;
  }
  unsigned char *ender = Node(static_cast<unsigned char>(paren ? CLOSE + parno : END));
  Tail(ret, ender);
  // The walk also passes the OPEN and closing nodes, which OpTail ignores because they are no
  // BRANCH.
  if (!Sizing())
    for (unsigned char *b = ret; b != nullptr; b = NextNode(b)) OpTail(b, ender);
  if (paren) {
    if (*parse++ != ')') return Fail(kRegUnmatchedParens);
  } else if (*parse != '\0') {
    return Fail(*parse == ')' ? kRegUnmatchedParens : kRegBadTermination);
  }
  return ret;
}

// Chains the elements up to ",", ")" or the end, which are left for Alternation to judge. One
// element with width is enough to give the branch width.
unsigned char *Compiler::Branch(int *flagp) {
  *flagp = kWorst;
  unsigned char *ret = Node(BRANCH);
  unsigned char *chain = nullptr;
  while (*parse != '\0' && *parse != ',' && *parse != ')') {
    int flags;
    unsigned char *latest = Element(&flags);
    if (latest == nullptr) return nullptr;
    *flagp |= flags & kHasWidth;
    // Only the first element can make the branch start with a repeat.
    if (chain == nullptr) *flagp |= flags & kSpStart;
    else Tail(chain, latest);
    chain = latest;
  }
  // An empty branch still needs a node behind its BRANCH, since the interpreter steps right into
  // the operand.
  if (chain == nullptr) Node(NOTHING);
  return ret;
}

// One-character operands get a STAR or PLUS, matched in a loop; wider ones are rewritten into
// branches that loop through BACK. The Node calls run in both passes, even as arguments, so the
// measured size stays right.
void Compiler::Repeat(char op, int flags, unsigned char *ret) {
  if (op == '@' && (flags & kSimple)) {
    Insert(STAR, ret);
  } else if (op == '@') {
    // x@ as (x&|), & meaning "self".
    Insert(BRANCH, ret);
    // The operand ends in a BACK that leads to its own BRANCH. The second BRANCH, with NOTHING
    // behind it, is the way out of the loop.
    OpTail(ret, Node(BACK));
    OpTail(ret, ret);
    Tail(ret, Node(BRANCH));
    Tail(ret, Node(NOTHING));
  } else if (op == '+' && (flags & kSimple)) {
    Insert(PLUS, ret);
  } else if (op == '+') {
    // x+ as x(&|).
    unsigned char *next = Node(BRANCH);
    Tail(ret, next);
    // After x has matched once, the first branch leads back to x and the second one leaves.
    Tail(Node(BACK), ret);
    Tail(next, Node(BRANCH));
    Tail(ret, Node(NOTHING));
  } else {
    // x? as (x|).
    Insert(BRANCH, ret);
    Tail(ret, Node(BRANCH));
    unsigned char *next = Node(NOTHING);
    Tail(ret, next);
    OpTail(ret, next);
  }
}

// Reads one atom and at most one repeat operator; "A@+" and "%+" are refused as nested.
unsigned char *Compiler::Element(int *flagp) {
  int flags;
  bool repeated = false;
  unsigned char *ret = Atom(&flags, &repeated);
  if (ret == nullptr) return nullptr;
  if (repeated) {
    // '%' and '*' carry their own repetition.
    *flagp = flags;
    if (IsRepeat(*parse)) return Fail(kRegNestedOperator);
    return ret;
  }
  char op = *parse;
  if (!IsRepeat(op)) {
    *flagp = flags;
    return ret;
  }
  // Looping over something that can match nothing would never advance, so "(A@)@" is refused. "?"
  // does not loop and may take such an operand.
  if (!(flags & kHasWidth) && op != '?') return Fail(kRegEmptyOperand);
  *flagp = op != '+' ? (kWorst | kSpStart) : (kWorst | kHasWidth);
  Repeat(op, flags, ret);
  ++parse;
  if (IsRepeat(*parse)) return Fail(kRegNestedOperator);
  return ret;
}

// Writes out each member of the class as a string, ranges included, so that matching is a plain
// strchr.
unsigned char *Compiler::Class() {
  unsigned char *ret;
  if (*parse == '^') {
    ret = Node(ANYBUT);
    ++parse;
  } else {
    ret = Node(ANYOF);
  }
  // Right behind the opening, "]" and "-" can have no special meaning and are members.
  if (*parse == ']' || *parse == '-') Emit(static_cast<unsigned char>(*parse++));
  while (*parse != '\0' && *parse != ']') {
    if (*parse != '-') {
      Emit(static_cast<unsigned char>(*parse++));
      continue;
    }
    ++parse;
    // A "-" just before the closing bracket is a member too. At the end of the pattern the missing
    // bracket is reported below.
    if (*parse == ']' || *parse == '\0') {
      Emit('-');
      continue;
    }
    // The lower bound was emitted as an ordinary character, so the range starts one above it:
    // "A-D" adds B, C and D. "A-A" adds nothing and is valid, while "D-A" is refused.
    int from = static_cast<unsigned char>(parse[-2]) + 1;
    int to = static_cast<unsigned char>(parse[0]);
    if (from > to + 1) return Fail(kRegBadRange);
    for (; from <= to; ++from) Emit(static_cast<unsigned char>(from));
    ++parse;
  }
  Emit('\0');
  if (*parse != ']') return Fail(kRegUnmatchedBrackets);
  ++parse;
  return ret;
}

// Takes a run of plain characters as one node. Atom has already read the first one, hence the step
// back. In "ABC+" the run is cut to "AB", and the next call takes "C" alone, so that "+" applies
// to C only.
unsigned char *Compiler::Literal(int *flagp) {
  --parse;
  size_t len = std::strcspn(parse, kMeta);
  if (len == 0) return Fail(kRegCannotParse);
  // Leave the last character to a repeat operator that follows the run.
  if (len > 1 && IsRepeat(parse[len])) --len;
  *flagp |= kHasWidth;
  // Only a single character can be the operand of STAR or PLUS.
  if (len == 1) *flagp |= kSimple;
  unsigned char *ret = Node(EXACTLY);
  for (; len > 0; --len) Emit(static_cast<unsigned char>(*parse++));
  Emit('\0');
  return ret;
}

unsigned char *Compiler::Atom(int *flagp, bool *repeated) {
  *flagp = kWorst;
  unsigned char *ret = nullptr;
  switch (*parse++) {
    case '^':
      return Node(BOL);
    case '$':
      return Node(EOL);
    case '_':
      *flagp |= kHasWidth | kSimple;
      return Node(ANY);
    // The operand is emitted right behind STAR and is not linked to it, because the interpreter
    // finds it by position. STAR's own next pointer is set later by Branch.
    case '%':
      *repeated = true;
      *flagp = kWorst | kSpStart;
      ret = Node(STAR);
      Node(ANY);
      return ret;
    case '*':
      *repeated = true;
      *flagp = kWorst | kSpStart;
      ret = Node(STAR);
      Node(ANYOF);
      for (const char *c = kWordClass; *c; ++c) Emit(static_cast<unsigned char>(*c));
      Emit('\0');
      return ret;
    case '[':
      ret = Class();
      if (ret != nullptr) *flagp |= kHasWidth | kSimple;
      return ret;
    // A group is never kSimple, even around one character, so repeating it takes the branch form,
    // which runs its OPEN and CLOSE nodes.
    case '(': {
      int flags;
      ret = Alternation(true, &flags);
      if (ret != nullptr) *flagp |= flags & (kHasWidth | kSpStart);
      return ret;
    }
    case '\0':
    case ',':
    case ')':
      return Fail(kRegUnrecognizable);
    case '@':
    case '+':
    case '?':
      return Fail(kRegNothingBefore);
    // Makes the next character literal, whatever it is, as a node of its own that may be repeated.
    case '\\':
      if (*parse == '\0') return Fail(kRegTrailingEscape);
      ret = Node(EXACTLY);
      Emit(static_cast<unsigned char>(*parse++));
      Emit('\0');
      *flagp |= kHasWidth | kSimple;
      return ret;
    default:
      return Literal(flagp);
  }
}

// Fills the start hint, anchor and must-have literal of a fresh program.
void Optimise(XpRegProgram *r, int flags) {
  r->regstart = '\0';
  r->reganch = 0;
  r->regmust = nullptr;
  r->regmlen = 0;
  unsigned char *scan = r->program + 1;
  if (NextNode(scan)[0] != END) return;  // more than one top-level branch
  scan = Operand(scan);
  // With a known first character, XpRegExec tries only the places where it occurs.
  if (scan[0] == EXACTLY) r->regstart = static_cast<char>(*Operand(scan));
  else if (scan[0] == BOL) r->reganch = 1;
  // The search for a required literal pays off mainly where a leading repeat makes each attempt
  // costly.
  if (!(flags & kSpStart)) return;
  const char *longest = nullptr;
  size_t len = 0;
  for (; scan != nullptr; scan = NextNode(scan)) {
    if (scan[0] != EXACTLY) continue;
    const char *opnd = reinterpret_cast<const char *>(Operand(scan));
    // This chain does not enter branch or repeat operands, so a literal found here is part of
    // every match. Of equally long ones the later is kept. The pointer leads into the program and
    // lives as long as it.
    if (std::strlen(opnd) >= len) {
      longest = opnd;
      len = std::strlen(opnd);
    }
  }
  r->regmust = longest;
  r->regmlen = static_cast<INT32>(len);
}

// Interpreter state, one per XpRegExec call.
struct Matcher {
  const char *input = nullptr;
  const char *bol = nullptr;
  const char **startp = nullptr;
  const char **endp = nullptr;
  UINT32 steps = 0;
  int depth = 0;
  int error = kRegOk;

  // Bounds the work of backtracking. The counter is shared by all start positions of one call, and
  // once an error is set each further Spend fails, which unwinds the recursion.
  bool Spend(UINT32 n) {
    if (error != kRegOk) return false;
    if (steps > kRegMaxSteps - n) {
      error = kRegTooBig;
      return false;
    }
    steps += n;
    return true;
  }

  int Match(unsigned char *prog);
  int MatchNode(unsigned char *&scan, unsigned char *next, bool *done);
  int Repeat(unsigned char *p);
  int Try(XpRegProgram *prog, const char *at);
};

// How many times the one-character node p matches from the input on.
int Matcher::Repeat(unsigned char *p) {
  const char *scan = input;
  const char *opnd = reinterpret_cast<const char *>(Operand(p));
  switch (p[0]) {
    case ANY:
      scan += std::strlen(scan);
      break;
    // The operand is one character and not NUL, so the loop stops at the end of the text at the
    // latest.
    case EXACTLY:
      while (*opnd == *scan) ++scan;
      break;
    // The end must be tested first, because strchr also finds the NUL that closes the set.
    case ANYOF:
      while (*scan != '\0' && std::strchr(opnd, *scan) != nullptr) ++scan;
      break;
    case ANYBUT:
      while (*scan != '\0' && std::strchr(opnd, *scan) == nullptr) ++scan;
      break;
    default:
      error = kRegCalledInappropriately;
      return 0;
  }
  int count = static_cast<int>(scan - input);
  input = scan;
  return count;
}

// Runs from a node through to END, so a nonzero result means that the whole rest of the pattern
// matched and not just this part. On failure the input may have moved; callers that try again
// reset it.
int Matcher::Match(unsigned char *prog) {
  if (depth >= kRegMaxDepth) {
    if (error == kRegOk) error = kRegTooBig;
    return 0;
  }
  ++depth;
  unsigned char *scan = prog;
  int result = 0;
  bool done = false;
  while (scan != nullptr && !done) {
    if (!Spend(1)) break;
    unsigned char *next = NextNode(scan);
    result = MatchNode(scan, next, &done);
  }
  // A well-formed chain ends in END, so running out of nodes means broken offsets.
  if (scan == nullptr && !done && error == kRegOk) error = kRegCorruptPointers;
  --depth;
  return done ? result : 0;
}

// Runs one node. Sets *done when the node decides the match; otherwise
// moves scan on to the node to run next.
int Matcher::MatchNode(unsigned char *&scan, unsigned char *next, bool *done) {
  const unsigned char op = scan[0];
  const char *opnd = reinterpret_cast<const char *>(Operand(scan));
  auto finish = [&](int r) {
    *done = true;
    return r;
  };
  switch (op) {
    case BOL:
      if (input != bol) return finish(0);
      break;
    case EOL:
      if (*input != '\0') return finish(0);
      break;
    case ANY:
      if (*input == '\0') return finish(0);
      ++input;
      break;
    case EXACTLY: {
      if (*opnd != *input) return finish(0);
      size_t len = std::strlen(opnd);
      if (len > 1 && std::strncmp(opnd, input, len) != 0) return finish(0);
      input += len;
      break;
    }
    case ANYOF:
      if (*input == '\0' || std::strchr(opnd, *input) == nullptr) return finish(0);
      ++input;
      break;
    case ANYBUT:
      if (*input == '\0' || std::strchr(opnd, *input) != nullptr) return finish(0);
      ++input;
      break;
    case NOTHING:
    case BACK:
      break;
    case BRANCH: {
      // The last or only branch is continued in the same loop, which saves a level of the limited
      // depth.
      if (next == nullptr || next[0] != BRANCH) {
        next = Operand(scan);  // no choice: avoid recursion
        break;
      }
      // Tries the branches in pattern order and takes the first that lets the rest match, which
      // need not be the longest.
      for (unsigned char *b = scan; b != nullptr && b[0] == BRANCH; b = NextNode(b)) {
        const char *save = input;
        if (Match(Operand(b))) return finish(1);
        if (error != kRegOk) return finish(0);
        input = save;
      }
      return finish(0);
    }
    case STAR:
    case PLUS: {
      // If a literal follows, its first character rules out most positions without a recursive
      // call.
      char nextch = (next != nullptr && next[0] == EXACTLY) ? static_cast<char>(*Operand(next)) : '\0';
      int min = op == STAR ? 0 : 1;
      const char *save = input;
      int no = Repeat(Operand(scan));
      if (!Spend(static_cast<UINT32>(no))) return finish(0);
      // Takes as much as possible first and then gives back one character at a time. For "%AB" on
      // "XABAB" the repeat takes 5; counts 5 and 4 do not stand before an A, and at 3 the rest
      // matches.
      while (no >= min) {
        if (nextch == '\0' || *input == nextch) {
          if (Match(next)) return finish(1);
          if (error != kRegOk) return finish(0);
        }
        --no;
        input = save + no;
        if (!Spend(1)) return finish(0);
      }
      return finish(0);
    }
    case END:
      return finish(1);
    default:
      if (op > OPEN && op < OPEN + kRegMaxSub) {
        // Positions are stored on the way back from a complete match, so failed attempts leave
        // none. The last pass through a repeated group returns first, finds the slot empty and
        // keeps it.
        const char *save = input;
        if (!Match(next)) return finish(0);
        // Keep the position of a later pass through the same group.
        if (startp[op - OPEN] == nullptr) startp[op - OPEN] = save;
        return finish(1);
      }
      if (op > CLOSE && op < CLOSE + kRegMaxSub) {
        const char *save = input;
        if (!Match(next)) return finish(0);
        if (endp[op - CLOSE] == nullptr) endp[op - CLOSE] = save;
        return finish(1);
      }
      error = kRegMemoryCorruption;
      return finish(0);
  }
  scan = next;
  return 0;
}

int Matcher::Try(XpRegProgram *prog, const char *at) {
  input = at;
  startp = prog->startp;
  endp = prog->endp;
  // An empty slot is what tells a later store that no pass has claimed the group yet, and it marks
  // groups that took no part.
  for (int i = 0; i < kRegMaxSub; ++i) prog->startp[i] = prog->endp[i] = nullptr;
  if (!Match(prog->program + 1)) return 0;
  prog->startp[0] = at;
  // END leaves the input where the match stopped, and nothing moves it on the way back.
  prog->endp[0] = input;
  return 1;
}

}  // namespace

// Parses twice: once to measure, once to write into a block of that size. The pattern "A" takes 12
// bytes: the magic byte, 3 for BRANCH, 5 for the literal with its NUL and 3 for END. Returns null
// with a code in error on failure; without an error pointer it does nothing.
XpRegProgram *XpRegComp(const char *pattern, int *error) {
  if (error == nullptr) return nullptr;
  *error = kRegOk;
  if (pattern == nullptr) {
    *error = kRegNullArgument;
    return nullptr;
  }
  Compiler c;
  int flags;
  c.parse = pattern;
  c.Emit(kMagic);
  if (c.Alternation(false, &flags) == nullptr) {
    *error = c.error != kRegOk ? c.error : kRegCannotParse;
    return nullptr;
  }
  // Must come before the allocation. The count stops at INT32_MAX instead of wrapping, so a huge
  // pattern is still caught here.
  if (c.size >= kMaxProgram) {
    *error = kRegTooBig;
    return nullptr;
  }
  const size_t programSize = static_cast<size_t>(c.size);
  // Header and program share one block, which is why XpRegFree needs a single free.
  auto *r = static_cast<XpRegProgram *>(std::calloc(1, sizeof(XpRegProgram) + programSize));
  if (r == nullptr) {
    *error = kRegOutOfSpace;
    return nullptr;
  }
  r->program = reinterpret_cast<unsigned char *>(r + 1);
  Compiler emit;
  emit.parse = pattern;
  emit.code = r->program;
  emit.Emit(kMagic);
  // Both passes must agree byte for byte; a difference means that some step emitted without
  // counting or the reverse.
  if (emit.Alternation(false, &flags) == nullptr ||
      emit.code != r->program + programSize) {
    *error = emit.error != kRegOk ? emit.error : kRegCorruptProgram;
    std::free(r);
    return nullptr;
  }
  Optimise(r, flags);
  return r;
}

// Returns 1 for the leftmost start that matches. Group positions are kept in the program and point
// into text: they count only after a result of 1, last as long as text does, and are overwritten
// by the next call, so one program cannot serve two matches at once.
int XpRegExec(XpRegProgram *prog, const char *text, int *error) {
  int dummy;
  int &err = error != nullptr ? *error : dummy;
  err = kRegOk;
  if (prog == nullptr || text == nullptr) {
    err = kRegNullArgument;
    return 0;
  }
  if (prog->program == nullptr || prog->program[0] != kMagic) {
    err = kRegCorruptProgram;
    return 0;
  }
  // A text without the required literal cannot match, and this plain scan finds that out before
  // any backtracking.
  if (prog->regmust != nullptr) {
    const char *s = text;
    while ((s = std::strchr(s, prog->regmust[0])) != nullptr) {
      if (std::strncmp(s, prog->regmust, static_cast<size_t>(prog->regmlen)) == 0) break;
      ++s;
    }
    if (s == nullptr) return 0;
  }
  Matcher m;
  m.bol = text;
  int found = 0;
  // Behind "^" only the start of the text can match, so other positions are not tried.
  if (prog->reganch) {
    found = m.Try(prog, text);
  } else if (prog->regstart != '\0') {
    for (const char *s = text; !found && m.error == kRegOk && (s = std::strchr(s, prog->regstart)) != nullptr; ++s)
      found = m.Try(prog, s);
  } else {
    const char *s = text;
    // The position of the closing NUL is tried as well: "$" on "AB" fails at 0 and 1 and matches
    // at 2.
    do {
      found = m.Try(prog, s);
    } while (!found && m.error == kRegOk && *s++ != '\0');
  }
  err = m.error;
  return found && m.error == kRegOk ? 1 : 0;
}

void XpRegFree(XpRegProgram *prog) { std::free(prog); }

}  // namespace xp
