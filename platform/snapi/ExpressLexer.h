// The Express statement tokenizer: statements separated by ";" and line
// breaks outside quotes, each a list of words, quoted texts and punctuation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace snapi {

struct Token {
  enum Kind { kWord, kQuoted, kPunct } kind;
  std::string text;  // a quoted text without its quotes, '' read as one quote
};

using Statement = std::vector<Token>;

struct LexResult {
  std::vector<Statement> statements;  // empty statements are left out
  std::string error;                  // non-empty: nothing is to run
};

// Words are runs of characters other than blanks, quotes and ( ) , < > = ;
// Punctuation is one of ( ) , < > =. A quote left open or a double quote is
// an error for the whole text.
LexResult Tokenize(std::string_view text);

// Case-insensitive comparison of a word with a keyword.
bool IsWord(const Token &t, std::string_view keyword);
std::string Upper(std::string_view text);

}  // namespace snapi
