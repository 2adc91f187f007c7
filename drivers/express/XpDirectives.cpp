/*
 * Turns directive text into rows of four tables and tests object names against the EXCLUDE rows.
 * zrdsxpLoadDirectives takes the lines from a file or, when that gives no lines, from a database
 * variable, and passes them one at a time to zrdsxpParseDirective, which picks a parser by the
 * first word. Each parser builds a row of heap copies and hands it to StoreRow, which makes the
 * table its owner. A bad line adds to the detail text and an error count but does not stop the
 * loop; Finish turns the count into one failure. zrdsxpMatchObjName needs the lists loaded
 * beforehand and not yet freed.
 */
#include "XpDirectives.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XpCommand.h"
#include "XpError.h"
#include "XpLog.h"
#include "XpParse.h"
#include "XpSnapi.h"

namespace xp {
namespace {

// Routine number recorded for errors raised by the parsers, StoreRow and Finish, whichever
// directive was being read. The database load and the name match pass their own numbers for the
// errors they raise directly.
constexpr WORD kRt = kRtLoadDirectives;

struct Keyword {
  const char *text;
  WORD code;
};
// Searched from the top by zrdsxpGetKeyword without regard to case. Having a token here does not
// make a word valid everywhere: WITH, OVER or USING on a MEASURE line is still reported as
// unrecognized.
constexpr Keyword kKeywords[] = {
    {"EXCLUDE", kTokExclude},   {"DIMENSION", kTokDimension}, {"LABEL", kTokLabel},
    {"TYPE", kTokType},         {"DRILLPATH", kTokDrillPath}, {"MEASURE", kTokMeasure},
    {"DECIMALS", kTokDecimals}, {"FORMAT", kTokFormat},       {"TOTAL", kTokTotal},
    {"LARGEST", kTokLargest},   {"SMALLEST", kTokSmallest},   {"AVERAGE", kTokAverage},
    {"EQUATE", kTokEquate},     {"WITH", kTokWith},           {"ROLLUP", kTokRollup},
    {"OVER", kTokOver},         {"USING", kTokUsing},         {"ALLOCATE", kTokAllocate},
    {"ACROSS", kTokAcross},     {"COUNT", kTokCount},         {"ANY", kTokAny},
    {"ALL", kTokAll},           {"VARIANCE", kTokVariance},   {"STDDEV", kTokStddev},
};

// Roll-up keywords and the aggregation codes MEASURE stores for them.
WORD RollupCode(WORD token) {
  // Zero doubles as "not a roll-up keyword", which is how zrdsxpParseMeasure tests a token, so no
  // real aggregation code may be 0.
  switch (token) {
    case kTokTotal: return 1;
    case kTokCount: return 2;
    case kTokSmallest: return 4;
    case kTokLargest: return 5;
    case kTokAny: return 6;
    case kTokAll: return 7;
    case kTokAverage: return 10;
    case kTokVariance: return 14;
    case kTokStddev: return 15;
    default: return 0;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Upper(std::string s) {
  // The cast matters because toupper is undefined for negative values, which a plain char above
  // 0x7F can have.
  for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Allocates with malloc because the row free functions release with free. Null means out of
// memory; an empty string still gives a one-byte copy, so callers can tell the two apart.
char *Dup(const std::string &s) {
  char *p = static_cast<char *>(std::malloc(s.size() + 1));
  if (p != nullptr) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// Appends a parse error to the detail text and the log.
WORD ParseError(XpDriver *driver, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Returns kXpFailed so that a parser can report and leave in one statement. It sets no error
// number; that is left to Finish or the caller. Messages longer than 399 characters are cut by
// vsnprintf.
WORD ParseError(XpDriver *driver, const char *format, ...) {
  char text[400];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  zrdsxpStrCat(driver, kRt, &driver->error.detail, text);
  XpLog("\t\t*E* %s", text);
  return kXpFailed;
}

// A cursor over the words of a directive, separated by spaces and tabs.
struct Words {
  // Points into the caller's zero-terminated text, which must outlive the cursor.
  const char *p;
  // An empty result means the end of the text, since a word has at least one character. The
  // parsers' loops stop on it.
  std::string Next() {
    while (IsBlank(*p)) ++p;
    const char *start = p;
    while (*p != '\0' && !IsBlank(*p)) ++p;
    return std::string(start, p);
  }
  // The text between the next two double quotes; false without them.
  bool Quoted(std::string *out) {
    // Works on the raw text rather than on words, so blanks inside the quotes survive: after
    // LABEL, "Net sales" comes back whole. The cursor moves past the closing quote only on
    // success.
    const char *open = std::strchr(p, '"');
    if (open == nullptr) return false;
    const char *close = std::strchr(open + 1, '"');
    if (close == nullptr) return false;
    out->assign(open + 1, close);
    p = close + 1;
    return true;
  }
};

// Appends a parsed row, which the table then owns; a row whose texts could
// not all be copied (`complete` false) is freed and fails with 916.
template <typename Row>
WORD StoreRow(XpDriver *driver, XpTable *table, Row row, XpRowFree freeRow, bool complete) {
  // Checked before the table is touched, so an incomplete row leaves it unchanged. The copies that
  // did succeed are released here, as the caller keeps no other pointer to them.
  if (!complete) {
    freeRow(&row);
    zrdsxpSetXpError(driver, kMsgNoMemory, kRt);
    return kXpFailed;
  }
  // The table is created on its first row and grown only when full. Row and freeRow must belong
  // together, because the same function is handed to the table for freeing its rows later.
  if ((table->rows == nullptr && zrdsxpNewTable(driver, table, 0, sizeof(Row), 8, freeRow) != kXpDone) ||
      (table->count >= table->capacity &&
       zrdsxpExpandTable(driver, table, static_cast<SHORT>(table->count + 1)) != kXpDone)) {
    freeRow(&row);
    return kXpFailed;
  }
  // A bytewise copy moves the pointers into the table, so the local row must not be freed after
  // this point. Row types therefore have to stay plain structs. The count rises last, once the
  // slot is filled.
  std::memcpy(table->rows + static_cast<size_t>(table->count) * sizeof(Row), &row, sizeof(Row));
  ++table->count;
  return kXpDone;
}

// The compiled program has its own release function; only the pattern text came from malloc.
void FreeExcludeRow(void *row) {
  auto *r = static_cast<ExcludeDirEntry *>(row);
  std::free(r->pattern);
  XpRegFree(r->program);
  *r = ExcludeDirEntry{};
}
// Clearing the row after the frees leaves null pointers, so a second call on the same row does
// nothing. The drill path and measure versions work the same way.
void FreeDimRow(void *row) {
  auto *r = static_cast<DimDirEntry *>(row);
  std::free(r->name);
  std::free(r->label);
  std::free(r->xpDims);
  *r = DimDirEntry{};
}
void FreeDrillRow(void *row) {
  auto *r = static_cast<DrillDirEntry *>(row);
  std::free(r->name);
  std::free(r->path);
  *r = DrillDirEntry{};
}
void FreeMeasureRow(void *row) {
  auto *r = static_cast<MeasureDirEntry *>(row);
  std::free(r->name);
  std::free(r->label);
  std::free(r->format);
  *r = MeasureDirEntry{};
}

// Builds the stored list form: "geog" then "prod" gives GEOG, a tab, PROD, with no tab at either
// end.
void AppendTabbed(std::string *list, const std::string &word) {
  if (!list->empty()) *list += '\t';
  *list += Upper(word);
}

// Parses one line and counts it; the line is logged first.
void ParseLine(XpDriver *driver, XpDirectiveLists *lists, WORD number, const char *text, int *errors) {
  XpLog("\t\t%03u: %s\n", number, text);
  // A failure is only counted, so later lines are still parsed and one load reports all the bad
  // lines it reads.
  if (zrdsxpParseDirective(driver, lists, number, text) != kXpDone) ++*errors;
}

// Sets the error number once for the whole load; the individual causes are already in the detail
// text.
WORD Finish(XpDriver *driver, int errors) {
  if (errors == 0) return kXpDone;
  XpLog("\t\t%d errors detected\n", errors);
  zrdsxpSetXpError(driver, kMsgDirectiveParse, kRt);
  return kXpFailed;
}

}  // namespace

WORD zrdsxpGetKeyword(const char *word) {
  if (word == nullptr || word[0] == '\0') return kTokEmpty;
  // Tested before the table, so "#EXCLUDE" is a comment and not a directive.
  if (word[0] == '#') return kTokComment;
  for (const Keyword &k : kKeywords)
    if (strcasecmp(word, k.text) == 0) return k.code;
  const size_t n = std::strlen(word);
  // The length test keeps a single quote character from counting as both the opening and the
  // closing quote.
  if (n >= 2 && word[0] == '"' && word[n - 1] == '"') return kTokString;
  // Only the first character decides, so "3D" is classed as a number too.
  if (isdigit(static_cast<unsigned char>(word[0]))) return kTokNumber;
  return kTokWord;
}

char *zrdsxpGetPatternTok(char *text) {
  bool inBrackets = false;
  for (char *p = text; *p != '\0'; ++p) {
    if (*p == '\\' && p[1] != '\0') {
      ++p;
    } else if (*p == '[') {
      inBrackets = true;
    } else if (*p == ']') {
      // Blanks between brackets belong to the pattern: "X[ _]Y Z" splits after the Y, not inside
      // the set.
      inBrackets = false;
    } else if (IsBlank(*p) && !inBrackets) {
      *p = '\0';
      return p + 1;
    }
  }
  return nullptr;
}

WORD zrdsxpParseDirective(XpDriver *driver, XpDirectiveLists *lists, WORD line, const char *text) {
  if (driver == nullptr || lists == nullptr || text == nullptr || text[0] == '\0') return kXpFailed;
  // The keyword ends at the first blank, tab or newline, and the parsers receive the text after
  // the blanks that follow it.
  const char *end = std::strpbrk(text, " \t\n");
  if (end == nullptr) {
    zrdsxpSetXpError(driver, kMsgDirectiveParse, kRt);
    return kXpFailed;
  }
  const std::string keyword(text, end);
  const char *rest = end;
  while (IsBlank(*rest)) ++rest;
  switch (zrdsxpGetKeyword(keyword.c_str())) {
    case kTokExclude: return zrdsxpParseExclude(driver, lists, line, rest);
    case kTokDimension: return zrdsxpParseDimDir(driver, lists, line, rest);
    case kTokDrillPath: return zrdsxpParseDrillPath(driver, lists, line, rest);
    case kTokMeasure: return zrdsxpParseMeasure(driver, lists, line, rest);
    // These are accepted without storing anything. A line that begins with a blank has an empty
    // keyword and also ends here.
    case kTokComment:
    case kTokEmpty:
    case kTokEquate:
    case kTokAllocate: return kXpDone;
    default:
      return ParseError(driver, "\tline %u: Unrecognized directive \"%s\" ignored\n", line, keyword.c_str());
  }
}

WORD zrdsxpParseExclude(XpDriver *driver, XpDirectiveLists *lists, WORD line, const char *text) {
  // A private copy is needed because zrdsxpGetPatternTok writes terminators into the text it
  // splits.
  std::string copy(text);
  std::string joined;
  for (char *p = copy.data(); p != nullptr;) {
    // Must run before p is appended, since this call is what ends the pattern at p.
    char *next = zrdsxpGetPatternTok(p);
    if (!joined.empty()) joined += ',';
    // Each pattern is anchored on its own so that it has to cover the entire name. "tmp* x[ab]"
    // becomes "^TMP*$,^X[AB]$", one expression and one row for the line.
    joined += '^';
    joined += p;
    joined += '$';
    p = next;
  }
  joined = Upper(joined);
  int error = kRegOk;
  XpRegProgram *program = XpRegComp(joined.c_str(), &error);
  if (program == nullptr) {
    char reason[80] = "";
    regerrorExplain(error, reason, sizeof reason);
    return ParseError(driver, "\tline %u: pattern \"%s\" ignored: %s\n", line, joined.c_str(), reason);
  }
  // From here the row owns the program, so StoreRow frees it too if the text copy or the table
  // fails.
  ExcludeDirEntry row{Dup(joined), program};
  return StoreRow(driver, &lists->exclude, row, FreeExcludeRow, row.pattern != nullptr);
}

WORD zrdsxpParseDimDir(XpDriver *driver, XpDirectiveLists *lists, WORD line, const char *text) {
  Words words{text};
  const std::string name = words.Next();
  if (name.empty()) return ParseError(driver, "\tline %u: dimension name missing\n", line);
  std::string label, dims;
  // Kept apart from the text so that LABEL "" stores an empty label, while a line without LABEL
  // stores null.
  bool hasLabel = false;
  BYTE type = 0;
  for (std::string w = words.Next(); !w.empty(); w = words.Next()) {
    const WORD token = zrdsxpGetKeyword(w.c_str());
    if (token == kTokLabel) {
      if (!words.Quoted(&label)) return ParseError(driver, "\tline %u: label must be a quoted string\n", line);
      hasLabel = true;
    } else if (token == kTokType) {
      // The word after TYPE has to be consumed here, or the loop would take it for a dimension
      // name.
      if (words.Next().empty()) return ParseError(driver, "\tline %u: type is missing\n", line);
      type = 2;
    } else {
      // Any word other than LABEL and TYPE is a dimension name, including words that are keywords
      // elsewhere, such as TOTAL.
      AppendTabbed(&dims, w);
    }
  }
  // With no dimension names listed, dims is empty but its copy is not null, so the line is still
  // stored.
  DimDirEntry row{line, Dup(Upper(name)), hasLabel ? Dup(label) : nullptr, type, Dup(dims)};
  return StoreRow(driver, &lists->dimension, row, FreeDimRow,
                  row.name != nullptr && row.xpDims != nullptr && (!hasLabel || row.label != nullptr));
}

WORD zrdsxpParseDrillPath(XpDriver *driver, XpDirectiveLists *lists, WORD line, const char *text) {
  Words words{text};
  const std::string name = words.Next();
  if (name.empty())
    return ParseError(driver, "\tline %u: DrillPath directive: Vorquay dimension name missing\n", line);
  std::string path;
  // No keywords are recognized here; each remaining word becomes a step of the path, in the order
  // written.
  for (std::string w = words.Next(); !w.empty(); w = words.Next()) AppendTabbed(&path, w);
  if (path.empty())
    return ParseError(driver, "\tline %u: DrillPath directive: relation/dimension names missing\n", line);
  DrillDirEntry row{line, Dup(Upper(name)), Dup(path)};
  return StoreRow(driver, &lists->drillPath, row, FreeDrillRow, row.name != nullptr && row.path != nullptr);
}

WORD zrdsxpParseMeasure(XpDriver *driver, XpDirectiveLists *lists, WORD line, const char *text) {
  Words words{text};
  const std::string name = words.Next();
  if (name.empty())
    return ParseError(driver, "\tline %u: Measure directive: Express variable or formula name missing\n", line);
  std::string label, format;
  WORD decimals = 0, rollup = 0, flags = 0;
  bool hasLabel = false;
  // Options may come in any order. For sales LABEL "Net sales" DECIMALS 2 TOTAL the row holds
  // SALES, the label, decimals 2, rollup 1 and flags 5 (decimals 1 plus rollup 4).
  for (std::string w = words.Next(); !w.empty(); w = words.Next()) {
    const WORD token = zrdsxpGetKeyword(w.c_str());
    if (token == kTokLabel) {
      if (!words.Quoted(&label)) return ParseError(driver, "\tline %u: label must be a quoted string\n", line);
      hasLabel = true;
    } else if (token == kTokFormat) {
      if (!words.Quoted(&format)) return ParseError(driver, "\tline %u: format must be a quoted string\n", line);
      flags |= kMeasFormatGiven;
    } else if (token == kTokDecimals) {
      const std::string n = words.Next();
      if (n.empty()) return ParseError(driver, "\tline %u: number of decimals is missing\n", line);
      // Without this test strtoul would read a word such as "abc" as 0 and accept it.
      if (!isdigit(static_cast<unsigned char>(n[0])))
        return ParseError(driver, "\tline %u: number of decimals must be an integer\n", line);
      // Read as a decimal integer; a count beyond 16 bits is not a number of decimals.
      const unsigned long v = std::strtoul(n.c_str(), nullptr, 10);
      if (v > 0xFFFF) return ParseError(driver, "\tline %u: number of decimals must be an integer\n", line);
      decimals = static_cast<WORD>(v);
      flags |= kMeasDecimalsGiven;
    } else if (RollupCode(token) != 0) {
      // Tests the flag and not the code, so repeating the same keyword, as in TOTAL TOTAL, is
      // refused as well.
      if (flags & kMeasRollupGiven)
        return ParseError(driver, "\tline %u: only one rollup keyword allowed\n", line);
      rollup = RollupCode(token);
      flags |= kMeasRollupGiven;
    } else {
      return ParseError(driver, "\tline %u: unrecognized keyword \"%s\" on MEASURE directive\n", line, w.c_str());
    }
  }
  // The flags tell a given value from a default: DECIMALS 0 and no DECIMALS both store 0 but
  // differ in kMeasDecimalsGiven.
  MeasureDirEntry row{line, Dup(Upper(name)), hasLabel ? Dup(label) : nullptr, decimals,
                      (flags & kMeasFormatGiven) ? Dup(format) : nullptr, rollup, flags};
  return StoreRow(driver, &lists->measure, row, FreeMeasureRow,
                  row.name != nullptr && (!hasLabel || row.label != nullptr) &&
                      (!(flags & kMeasFormatGiven) || row.format != nullptr));
}

WORD zrdsxpLoadFileDirectives(XpDriver *driver, XpDirectiveLists *lists, const char *path, WORD *lineCount) {
  XpLogLine("\t  LoadFileDirectives");
  *lineCount = 0;
  // No path is a success with a line count of 0, which sends zrdsxpLoadDirectives on to the
  // database.
  if (path == nullptr || path[0] == '\0') return kXpDone;
  FILE *file = std::fopen(path, "r");
  if (file == nullptr) {
    // A named file that cannot be read is an error, not "no directives".
    ParseError(driver, "\tDirectives file \"%s\" cannot be opened\n", path);
    zrdsxpSetXpError(driver, kMsgDirectiveParse, kRt);
    return kXpFailed;
  }
  int errors = 0;
  char buffer[255];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    size_t n = std::strcspn(buffer, "\n");
    buffer[n] = '\0';
    // Drops the carriage return of a CRLF line end, which would otherwise stick to the last word.
    if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = '\0';
    // Stopping before the increment also keeps the count from wrapping to 0, which the caller
    // would read as "no lines".
    if (*lineCount == 0xFFFF) break;  // numbers are 16-bit; no file of directives is that long
    ++*lineCount;
    ParseLine(driver, lists, *lineCount, buffer, &errors);
  }
  std::fclose(file);
  return Finish(driver, errors);
}

namespace {

WORD FetchOneBlock(XpDriver *driver, const std::string &command, bool noneIsFine,
                   const std::function<WORD(WORD)> &read) {
  return zrdsxpFetchOneBlock(driver, kRtLoadDbDirectives, command.c_str(), noneIsFine, read);
}

}  // namespace

WORD zrdsxpLoadDbDirectives(XpDriver *driver, XpDirectiveLists *lists, const char *database) {
  XpLogLine("\t  LoadDbDirectives");
  if (database == nullptr) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRtLoadDbDirectives);
    return kXpFailed;
  }
  // The name becomes part of the command text, so control characters are refused before anything
  // is sent. The unsigned cast lets bytes from 0x80 up pass where char is signed.
  for (const char *p = database; *p != '\0'; ++p)
    if (static_cast<unsigned char>(*p) < 0x20) {
      zrdsxpSetXpError(driver, kMsgBadParameter, kRtLoadDbDirectives);
      return kXpFailed;
    }
  const auto &sn = XpSnapi();
  bool present = false;
  // Asks first whether the database's object list contains the variable; if not, the load ends
  // successfully without reading it.
  WORD status = FetchOneBlock(driver, "fetch inlist(objlist(" + XpQuoted(database) + ") 'HALVORN.VORQUAY')", false,
                              [&](WORD block) -> WORD {
                                present = sn.SnDataFieldBoolean(block, 1) != 0;
                                return kXpDone;
                              });
  if (status != kXpDone) return kXpFailed;
  if (!present) return kXpDone;
  std::string text;
  status = FetchOneBlock(driver, "fetch nafill(HALVORN.VORQUAY,'')", true, [&](WORD block) -> WORD {
    const int32_t length = sn.SnDataFieldLengthCurrent(block, 1);
    // Checked before the buffer is sized: a negative length would turn into a huge size_t, and the
    // upper bound keeps length + 1 from overflowing.
    if (length < 0 || length > 0x7FFFFF) {
      zrdsxpSetXpError(driver, kMsgSnapiError, kRtLoadDbDirectives);
      return kXpFailed;
    }
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    const int32_t r = sn.SnDataFieldString(block, 1, buffer.data(), length + 1);
    if (r != SNAPI_OK) {
      driver->error.snResult = static_cast<DWORD>(r);
      zrdsxpSetXpError(driver, kMsgSnResult, kRtLoadDbDirectives);
      return kXpFailed;
    }
    // Assigning from c_str() cuts the text at its first zero byte, dropping the unused rest of the
    // buffer.
    text.assign(buffer.c_str());
    return kXpDone;
  });
  if (status == kXpNotFound) {
    XpLogLine("\t\t*I* No HALVORN.VORQUAY variable in this database");
    return kXpDone;
  }
  if (status != kXpDone) return kXpFailed;
  int errors = 0;
  WORD number = 0;
  for (size_t start = 0; start < text.size() && number < 0xFFFF;) {
    size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then passes the size and
    // the loop ends.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Has to come before the empty-line test, so that a line holding only a carriage return also
    // ends the text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;  // an empty line ends the text
    ParseLine(driver, lists, ++number, line.c_str(), &errors);
    start = end + 1;
  }
  return Finish(driver, errors);
}

WORD zrdsxpLoadDirectives(XpDriver *driver, XpDirectiveLists *lists, const char *path, const char *database) {
  if (driver == nullptr) return kXpFailed;
  if (lists == nullptr) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRt);
    return kXpFailed;
  }
  WORD lines = 0;
  if (zrdsxpLoadFileDirectives(driver, lists, path, &lines) != kXpDone) return kXpFailed;
  // Comment lines count as lines, so a file holding just a comment keeps the database variable
  // from being read. A file with errors fails above and does not fall back either.
  if (lines > 0) return kXpDone;
  return zrdsxpLoadDbDirectives(driver, lists, database);
}

WORD zrdsxpMatchObjName(XpDriver *driver, XpDirectiveLists *lists, const char *name, BOOL *excluded) {
  if (driver == nullptr) return kXpFailed;
  if (lists == nullptr || name == nullptr || excluded == nullptr) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRtMatchObjName);
    return kXpFailed;
  }
  *excluded = FALSE;
  for (SHORT i = 0; i < lists->exclude.count; ++i) {
    auto *row = reinterpret_cast<ExcludeDirEntry *>(lists->exclude.rows) + i;
    int error = kRegOk;
    const int hit = XpRegExec(row->program, name, &error);
    // An error from the matcher is not the same as "no match": the search stops and fails, with
    // *excluded still FALSE.
    if (error != kRegOk) {
      char text[400];
      std::snprintf(text, sizeof text, "line %u: error matching \"%s\" against pattern \"%s\"\n", i + 1, name,
                    row->pattern);
      zrdsxpStrCat(driver, kRtMatchObjName, &driver->error.detail, text);
      zrdsxpSetXpError(driver, kMsgPattern, kRtMatchObjName);
      return kXpFailed;
    }
    if (hit) {
      XpLog("\t\tMatchObjName: \"%s\" matched \"%s\"\n", name, row->pattern);
      *excluded = TRUE;
      return kXpDone;
    }
  }
  return kXpDone;
}

void zrdsxpFreeModelDirectives(XpDirectiveLists *lists) {
  if (lists == nullptr) return;
  zrdsxpFreeTable(&lists->exclude);
  zrdsxpFreeTable(&lists->dimension);
  zrdsxpFreeTable(&lists->drillPath);
}

void zrdsxpFreeDirectives(XpDirectiveLists *lists) {
  if (lists == nullptr) return;
  // Between them the two functions must cover each table of XpDirectiveLists; a table added there
  // needs a call in one of them.
  zrdsxpFreeModelDirectives(lists);
  zrdsxpFreeTable(&lists->measure);
}

}  // namespace xp
