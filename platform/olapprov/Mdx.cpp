/*
 * Turns MDX text into an MdxStatement in two passes. The tokenizer first cuts the whole text into
 * tokens, so a lexical error is reported before any grammar error. A recursive-descent parser then
 * walks the tokens with one position, looking mostly one token ahead and never stepping back. Each
 * method takes exactly the tokens of its own construct and leaves the position on the next one.
 * The first problem throws MdxSyntaxError with its byte offset, so no partial statement is
 * returned.
 */
#include "Mdx.h"

#include <cctype>

namespace olapprov {
namespace {

struct Token {
  enum Kind { kEnd, kWord, kBracket, kNumber, kPunct } kind = kEnd;
  std::string text;  // a word in upper case; a bracket's inner text resolved
  // Byte position in the statement, used for error messages and to recover a word's original
  // spelling.
  size_t offset = 0;
};

// Bytes from 0x80 up count as letters, which keeps a multi-byte UTF-8 character inside one word.
bool WordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

std::vector<Token> Tokenize(const std::string &s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      // At the last character compare sees only one character, so these two-character tests fail
      // without reading past the end.
      ++i;
    } else if (s.compare(i, 2, "--") == 0 || s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t end = s.find("*/", i + 2);
      if (end == std::string::npos) throw MdxSyntaxError("a comment is not closed", i);
      i = end + 2;
    } else if (c == '[') {
      Token t{Token::kBracket, {}, i};
      ++i;
      for (;;) {
        if (i >= s.size()) throw MdxSyntaxError("a bracketed name is not closed", t.offset);
        if (s[i] == ']') {
          // A doubled bracket is one literal bracket and the name goes on: [a]]b] gives a]b. A
          // single one closes the name.
          if (i + 1 < s.size() && s[i + 1] == ']') {
            t.text += ']';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text += s[i++];
      }
      out.push_back(std::move(t));
    } else if (std::isdigit(c)) {
      Token t{Token::kNumber, {}, i};
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) t.text += s[i++];
      // Without this check 12abc would split into a number and a word.
      if (i < s.size() && WordChar(static_cast<unsigned char>(s[i])))
        throw MdxSyntaxError("a number runs into a name", t.offset);
      out.push_back(std::move(t));
    } else if (WordChar(c)) {
      Token t{Token::kWord, {}, i};
      while (i < s.size() && WordChar(static_cast<unsigned char>(s[i])))
        t.text += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
      out.push_back(std::move(t));
    } else if (std::string("{}(),.;&").find(static_cast<char>(c)) != std::string::npos) {
      out.push_back({Token::kPunct, std::string(1, static_cast<char>(c)), i});
      ++i;
    } else {
      throw MdxSyntaxError(std::string("unexpected character '") + static_cast<char>(c) + "'", i);
    }
  }
  // The end token stops the parser: the position moves only past a token of another kind, so Peek
  // stays in range.
  out.push_back({Token::kEnd, {}, s.size()});
  return out;
}

class Parser {
 public:
  explicit Parser(const std::string &text) : tokens_(Tokenize(text)), text_(text) {}

  MdxStatement Statement() {
    MdxStatement st;
    Expect("SELECT");
    // SELECT FROM cube is accepted and leaves the axes empty.
    if (!IsWord("FROM")) {
      for (;;) {
        st.axes.push_back(Axis());
        if (!TakePunct(",")) break;
      }
    }
    Expect("FROM");
    st.cube = Name();
    if (st.cube.parts.size() != 1 || st.cube.parts[0].key) throw MdxSyntaxError("a cube name is one name", st.cube.offset);
    if (TakeWord("WHERE")) st.slicer = Slicer();
    if (TakeWord("CELL")) {
      Expect("PROPERTIES");
      for (;;) {
        const Token &t = Peek();
        if (t.kind != Token::kWord) throw MdxSyntaxError("a cell property name is expected", t.offset);
        st.cellProperties.push_back(t.text);
        ++pos_;
        if (!TakePunct(",")) break;
      }
    }
    TakePunct(";");
    if (Peek().kind != Token::kEnd) throw MdxSyntaxError("unexpected text after the statement", Peek().offset);
    return st;
  }

 private:
  const Token &Peek() const { return tokens_[pos_]; }
  // The kind is compared too, so a bracketed [FROM] is never taken for the keyword.
  bool IsWord(const char *w) const { return Peek().kind == Token::kWord && Peek().text == w; }
  bool TakeWord(const char *w) {
    if (!IsWord(w)) return false;
    ++pos_;
    return true;
  }
  bool TakePunct(const char *p) {
    if (Peek().kind != Token::kPunct || Peek().text != p) return false;
    ++pos_;
    return true;
  }
  void Expect(const char *w) {
    if (!TakeWord(w)) throw MdxSyntaxError(std::string(w) + " is expected", Peek().offset);
  }
  void ExpectPunct(const char *p) {
    if (!TakePunct(p)) throw MdxSyntaxError(std::string("'") + p + "' is expected", Peek().offset);
  }

  MdxAxis Axis() {
    MdxAxis a;
    a.offset = Peek().offset;
    a.nonEmpty = NonEmpty();
    a.set = Set(0);
    a.properties = AxisProperties();
    Expect("ON");
    static const char *kNamed[] = {"COLUMNS", "ROWS", "PAGES", "SECTIONS", "CHAPTERS"};
    for (int i = 0; i < 5; ++i)
      if (TakeWord(kNamed[i])) {
        a.number = i;
        return a;
      }
    if (TakeWord("AXIS")) {
      ExpectPunct("(");
      a.number = Number();
      ExpectPunct(")");
      return a;
    }
    if (Peek().kind == Token::kNumber) {
      a.number = Number();
      return a;
    }
    throw MdxSyntaxError("an axis name is expected", Peek().offset);
  }

  // "[DIMENSION] PROPERTIES name, ..." of an axis; none when absent.
  std::vector<MdxName> AxisProperties() {
    std::vector<MdxName> names;
    bool dimension = TakeWord("DIMENSION");
    if (!TakeWord("PROPERTIES")) {
      if (dimension) throw MdxSyntaxError("PROPERTIES is expected", Peek().offset);
      return names;
    }
    do names.push_back(Name());
    while (TakePunct(","));
    return names;
  }

  int Number() {
    const Token &t = Peek();
    if (t.kind != Token::kNumber) throw MdxSyntaxError("an axis number is expected", t.offset);
    // At most four digits, leading zeros included, keeps the value within 9999, so stoi cannot
    // overflow.
    if (t.text.size() > 4) throw MdxSyntaxError("the axis number is too large", t.offset);
    ++pos_;
    return std::stoi(t.text);
  }

  // Reads a braced list, a CROSSJOIN, a set in parentheses or a single name, which becomes a list
  // of one. Depth grows with each nested CROSSJOIN or parenthesis; the limit bounds the recursion
  // and so the stack used.
  MdxSet Set(int depth) {
    if (depth > kMaxSetDepth) throw MdxSyntaxError("sets are nested too deeply", Peek().offset);
    MdxSet s;
    s.offset = Peek().offset;
    if (TakePunct("{")) {
      // The parenthesis is only peeked at, because TupleSet expects to take it itself for every
      // tuple.
      if (Peek().kind == Token::kPunct && Peek().text == "(") return TupleSet(std::move(s));
      // An empty pair of braces is valid and gives a list without members.
      if (!TakePunct("}")) {
        for (;;) {
          s.members.push_back(Name());
          if (TakePunct("}")) break;
          if (!TakePunct(",")) throw MdxSyntaxError("',' or '}' is expected", Peek().offset);
        }
      }
      return s;
    }
    if (TakeWord("CROSSJOIN")) {
      s.kind = MdxSet::kCrossJoin;
      ExpectPunct("(");
      s.operands.push_back(Set(depth + 1));
      ExpectPunct(",");
      s.operands.push_back(Set(depth + 1));
      ExpectPunct(")");
      return s;
    }
    if (TakePunct("(")) {
      // Parentheses only group: the inner set is returned as it is, with its own offset. A tuple
      // such as (a, b) is read only inside braces; here its comma fails.
      MdxSet inner = Set(depth + 1);
      ExpectPunct(")");
      return inner;
    }
    s.members.push_back(Name());
    return s;
  }

  bool NonEmpty() {
    if (!TakeWord("NON")) return false;
    Expect("EMPTY");
    return true;
  }

  // The rest of "{(a, b), (c, d)}" after its brace.
  MdxSet TupleSet(MdxSet s) {
    s.kind = MdxSet::kTuples;
    for (;;) {
      ExpectPunct("(");
      std::vector<MdxName> tuple;
      for (;;) {
        tuple.push_back(Name());
        if (TakePunct(")")) break;
        if (!TakePunct(",")) throw MdxSyntaxError("',' or ')' is expected", Peek().offset);
      }
      s.tuples.push_back(std::move(tuple));
      if (TakePunct("}")) return s;
      if (!TakePunct(",")) throw MdxSyntaxError("',' or '}' is expected", Peek().offset);
    }
  }

  // Accepts one bare name or a parenthesised list; empty parentheses fail, since Name needs at
  // least one part.
  std::vector<MdxName> Slicer() {
    std::vector<MdxName> out;
    if (!TakePunct("(")) {
      out.push_back(Name());
      return out;
    }
    for (;;) {
      out.push_back(Name());
      if (TakePunct(")")) return out;
      if (!TakePunct(",")) throw MdxSyntaxError("',' or ')' is expected", Peek().offset);
    }
  }

  MdxName Name() {
    MdxName n;
    n.offset = Peek().offset;
    for (;;) {
      MdxName::Part part;
      // A key must be bracketed: [Time].&[2020] gives the part Time and the key part 2020, while
      // &2020 is refused.
      part.key = TakePunct("&");
      const Token &t = Peek();
      if (t.kind == Token::kBracket) {
        part.text = t.text;
      } else if (t.kind == Token::kWord && !part.key) {
        // A plain name keeps its spelling: the word is upper-cased, so the
        // text is taken from the statement itself.
        part.text = text_.substr(t.offset, t.text.size());
      } else {
        throw MdxSyntaxError("a name is expected", t.offset);
      }
      ++pos_;
      n.parts.push_back(std::move(part));
      if (!TakePunct(".")) return n;
    }
  }

  std::vector<Token> tokens_;
  // Refers to the caller's string, which must outlive the parser; Name cuts plain words from it.
  const std::string &text_;
  size_t pos_ = 0;
};

}  // namespace

MdxStatement ParseMdx(const std::string &text) {
  // Checked before tokenizing, so an oversized text costs no token memory. The length is counted
  // in bytes, and exactly the limit still passes.
  if (text.size() > kMaxStatementLength)
    throw MdxSyntaxError("the statement is longer than " + std::to_string(kMaxStatementLength) + " characters", 0);
  return Parser(text).Statement();
}

}  // namespace olapprov
