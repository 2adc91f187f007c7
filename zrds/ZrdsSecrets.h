// Masking of secrets in texts bound for a trace log, shared by both drivers:
// every logged text that may hold an open name, a provider string or a
// command passes through it.
#pragma once

#include <string>
#include <string_view>

// The text with every secret it holds replaced by "****":
// - the value of a keyword whose name holds "pass" or "pwd" (any case), up
//   to the end of its ";"-separated field; a value that starts with a quote
//   (' or ", a doubled quote standing for one) or a brace ("}}" standing for
//   "}") is masked to its closing mark and on to the field's end, so a ";"
//   inside it hides nothing; an unclosed one is masked to the end of the text;
// - in command text, the literal or word after PASSWORD, PASSWD, PWD or
//   IDENTIFIED BY, and after RO in a database ATTACH command.
// Keywords may nest ("PROVIDER_STRING=PWD=x"). Masking too much is accepted;
// letting a secret through is not.
std::string zrdsRedactSecrets(std::string_view text);

// The text with the values of its secret keywords (the first rule above)
// replaced by "****", and nothing else: for a message, whose words may name
// a password ("needs the password of one of its users") without holding one.
// Commands a message quotes are the writer's to mask.
std::string zrdsRedactSettings(std::string_view text);

// Overwrites the text's bytes before it is emptied, so a secret does not
// linger in freed memory.
void zrdsWipeString(std::string &text);
