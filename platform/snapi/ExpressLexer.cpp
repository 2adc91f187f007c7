/*
 * Cuts a command text into statements of tokens in one pass from left to right, and supplies the
 * case-insensitive comparison used for keywords and names. A quoting error drops the statements
 * already read, so a text is tokenized whole or not at all.
 */
#include "ExpressLexer.h"

#include <cctype>

namespace snapi {
namespace {

bool Punct(char c) { return c == '(' || c == ')' || c == ',' || c == '<' || c == '>' || c == '='; }
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
bool Breaks(char c) { return c == ';' || c == '\n' || c == '\r'; }

}  // namespace

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsWord(const Token &t, std::string_view keyword) {
  return t.kind == Token::kWord && Upper(t.text) == Upper(keyword);
}

LexResult Tokenize(std::string_view text) {
  LexResult result;
  Statement current;
  // A moved-from vector has no promised content, so it is cleared before reuse.
  auto endStatement = [&] {
    if (!current.empty()) result.statements.push_back(std::move(current));
    current.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (Blank(c)) {
      ++i;
    } else if (Breaks(c)) {
      endStatement();
      ++i;
    } else if (Punct(c)) {
      current.push_back({Token::kPunct, std::string(1, c)});
      ++i;
    } else if (c == '\'') {
      std::string value;
      bool closed = false;
      for (++i; i < text.size(); ++i) {
        // Semicolons and line breaks inside quotes belong to the value, and 'it''s' reads as it's.
        if (text[i] != '\'') {
          value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\'') {
          value += '\'';
          ++i;
        } else {
          closed = true;
          ++i;
          break;
        }
      }
      if (!closed) {
        result.statements.clear();
        result.error = "A quoted text is not closed.";
        return result;
      }
      current.push_back({Token::kQuoted, std::move(value)});
    } else if (c == '"') {
      result.statements.clear();
      result.error = "Texts are quoted with ', not \".";
      return result;
    } else {
      // Takes at least one character, since the branches above handle each character that stops a
      // word; the outer loop therefore moves on.
      size_t start = i;
      while (i < text.size() && !Blank(text[i]) && !Breaks(text[i]) && !Punct(text[i]) && text[i] != '\'' &&
             text[i] != '"')
        ++i;
      current.push_back({Token::kWord, std::string(text.substr(start, i - start))});
    }
  }
  endStatement();
  return result;
}

}  // namespace snapi
