/*
 * Holds the driver's fixed texts in one constant table and finds them by number. XpFindIdText does
 * the search for any table of this shape, XpStringText applies it to the table here, and
 * XpLoadString copies the result into a caller's buffer. The search is binary, so it depends on
 * the ids being in ascending order, which is checked while compiling. Nothing is allocated or
 * changed at run time, so the returned pointers stay valid for the life of the module.
 */
#include "XpStrings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace xp {
namespace {

// New rows must go in at their place by id; gaps are allowed. The pattern texts are reached as
// 1000 plus the matcher's code, so kRegBadRange, 9, gives 1009, the invalid range text. The last
// code, 18, takes 1018 and the unknown-error text follows directly at 1019, so a further matcher
// code would land on that text unless it is moved.
constexpr XpIdText kStrings[] = {
    {901, "Express API - initialization failure"},
    {902, "Express API - unknown error code"},
    {903, "Express API - SNAPI error:\n  "},
    {904, "Express API - SNAPI result error:\n  "},
    {905, "Express API - SNAPI outcome error:\n  "},
    {906, "Express API - failure to free a SNAPI data block or response:\n  "},
    {907, "Express API - command exceeds 498 bytes"},
    {908, "Express API - error parsing command:\n  "},
    {909, "Express API - no data fetched by:\n  "},
    {910, "Express API - cannot start remote Express server:\n  "},
    {911, "Internal error -- contact Halvorn Technical Support:  \n  Express API internal error in"},
    {912, "Internal error -- contact Halvorn Technical Support:  \n  Express API bad parameter passed to"},
    {913, "Express API - local server error:\n  "},
    {914, "Express API - directive parsing error (check HALVORN.VORQUAY variable):\n  "},
    {915, "Express API - error in directive (check HALVORN.VORQUAY variable):\n  "},
    {916, "Express API - out of memory"},
    {917, "Express API - database open name parsing error"},
    {918, "Express API - buffer too small error"},
    {919, "Express API - unable to obtain window handle of client task"},
    {920, "Express API - error in pattern:\n  "},
    {921, "Express API - query does not resolve to a single cell"},
    {922, "Express API - attempt to connect task to same server and database with different user id or password"},
    {923, "Express API - could not initialize SNAPI task"},
    {924, "Express API - could not open a connection to the server (SnOpen failed)"},
    {925, "Express API - SnServerExecute failed"},
    {926, "Express API - found no measures in this database"},
    {927, "Express API - error attaching database:\n  "},
    {928, "Internal error -- contact Halvorn Technical Support:  \n  Express API attempt to insert duplicate key in"},
    {929, "Express API - cache needs resizing"},
    {930, "Express API - key value not found:\n  "},
    {931, "Express API - error in Authenticator:\n  "},
    {932, "Express API - too many levels encountered in hierarchy:\n  "},
    {933, "Express API - duplicate Vorquay dimension name:\n  "},
    {934, "Express API - database password needed while in non-interactive mode"},
    {935, "Express API - user id and password needed while in non-interactive mode"},
    {936, "Express API - Unable to establish host identity"},
    {941, "ProductName"},
    {942, "LegalCopyright"},
    {943, "pcxwin"},
    {944, "pcEXPRESS for Windows"},
    {945, "Personal Express"},
    {946, "Oracle\\OLAP\\SNAPI"},
    {949, "Halvorn Vorquay"},
    {955, "(local)"},
    {956, "Personal Express"},
    {957, "pcExpress"},
    {958, "Express"},
    {959, "Oracle Express"},
    {960, "ALLDATA"},
    {961, "Measures"},
    {962, "By"},
    {963, "TIME"},
    {971, "SNAPI - unknown SNAPI result code"},
    {973, "SNAPI - invalid argument"},
    {974, "SNAPI - unable to obtain needed memory"},
    {975, "SNAPI - execution failed"},
    {976, "SNAPI - storage allocated for a return value is not large enough for the result"},
    {977, "SNAPI - DCE name service lookup failed, or no matching DCE endpoint"},
    {978, "SNAPI - end of cell indicator for data block or edge traversal"},
    {979, "SNAPI - authorization failed"},
    {980, "SNAPI - fatal error occurred"},
    {991, "SNAPI - processing was interrupted"},
    {992, "SNAPI - processing completed with one or more non-fatal errors"},
    {993, "SNAPI - processing was terminated by an Express system error"},
    {994, "SNAPI - processing was terminated because Express was unable to obtain needed memory"},
    {995, "SNAPI - processing was aborted"},
    {996, "SNAPI - invalid argument, function call unsuccessful"},
    {1001, "NULL argument"},
    {1002, "too big"},
    {1003, "out of space"},
    {1004, "too many parentheses"},
    {1005, "unmatched parentheses"},
    {1006, "internal error - improper pattern termination"},
    {1007, "an operand of a * or + operator may be empty"},
    {1008, "nested * + or ? operator"},
    {1009, "invalid character range within character class e.g. [z-a]"},
    {1010, "unmatched [] brackets"},
    {1011, "internal error - unrecognizable pattern"},
    {1012, "nothing preceding a * + or ? operator"},
    {1013, "trailing escape metacharacter \\"},
    {1014, "internal error - cannot parse token"},
    {1015, "internal error - corrupted program"},
    {1016, "internal error - memory corruption"},
    {1017, "internal error - corrupted pointers"},
    {1018, "internal error - routine called inappropriately"},
    {1019, "unknown error"},
};

// The comparison is strict, so a repeated id stops the build just as a misplaced one does. Without
// this check a row out of order could simply not be found.
static_assert(XpSortedById(std::begin(kStrings), std::end(kStrings)));

}  // namespace

// Takes the first row whose id is not below the one asked for, then checks that it is an exact
// hit. Asking for 937 stops at row 941 and gives null; asking for 1020 runs to the end, which must
// be tested before the row is read.
const char *XpFindIdText(const XpIdText *begin, const XpIdText *end, UINT id) {
  const XpIdText *it = std::lower_bound(begin, end, id, [](const XpIdText &s, UINT v) { return s.id < v; });
  return (it != end && it->id == id) ? it->text : nullptr;
}

const char *XpStringText(UINT id) { return XpFindIdText(std::begin(kStrings), std::end(kStrings), id); }

// Gives 0 for an unusable buffer, an absent id and also a buffer of one byte, which has room for
// the terminator only. The result counts what was copied, not the full length, so it does not show
// whether the text was cut.
int XpLoadString(UINT id, char *buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const char *text = XpStringText(id);
  if (text == nullptr) {
    // An absent id still leaves a valid empty string, so the caller may print the buffer without
    // testing the result.
    buffer[0] = '\0';
    return 0;
  }
  // One byte is kept back for the terminator. Id 963, "TIME", copied into 3 bytes gives n = min(4,
  // 2) = 2 and leaves "TI". The size was checked to be positive above, so the subtraction cannot
  // go below zero before the cast.
  size_t n = std::min(std::strlen(text), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace xp
