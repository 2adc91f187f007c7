// The CatExp element: a category expression saved by structure, not by
// bytes. Operators become Op elements with a symbol, operands Ref elements
// naming a cube category id or "T" and the serial id of another saved
// expression, constants Const elements. Nested references (opcode 29) are
// memory handles, so they are saved as the referenced expression's serial.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "CString.h"
#include "XMLDocument.h"
#include "ZRByteStream.h"
#include "wintypes.h"

class CXMLElement;
class CZRCategoryExpression;

// What the element reader and writer ask of the name pool.
class CCatExpNames {
public:
  virtual ~CCatExpNames() = default;
  // Saving: the category of a cube id, or an expression of several
  // categories, is to be written into DataPool.
  virtual void RegisterCategoryId(DWORD id) = 0;
  virtual void RegisterExpression(CZRByteStream &stream) = 0;
  // Loading: a saved id to the open cube's id; FALSE when it has none.
  virtual BOOL MapRefId(DWORD &id) const = 0;
  // The expression a RefId text names (Ref children), read from its CatExp
  // first when that is still to be done; null when it names nothing.
  virtual CZRCategoryExpression *ResolveReference(const char *pszText) = 0;
};

// The load errors; the two with a placeholder take the ExpId text and the
// serial id.
extern const char kCatExpNoIdError[];
extern const char kCatExpUnknownTypeError[];
extern const char kCatExpUnknownOperationError[];
extern const char kCatExpCycleError[];
extern const char kCatExpUnsupportedError[];
extern const char kCatExpBadReferenceError[];
// What every load error begins with.
extern const char kCatExpLoadErrorPrefix[];
// A CatExp left out of a load (its ExpId text and why), and a second CatExp
// of one serial (its ExpId text and the serial).
extern const char kCatExpLeftOutWarning[];
extern const char kCatExpSameSerialWarning[];
// A read that leaves out part of the element (the ExpId text and what).
extern const char kCatExpLeftOutOfReadWarning[];
// A save refused: the expression's serial id and why.
extern const char kCatExpUnsavableError[];
// An element that reads as a calculation no element writes back as (its
// ExpId text and why): a load leaves it out.
extern const char kCatExpUnsavableReadError[];
// An element nesting its Ops deeper than kCatExpMaxDepth: the ExpId text
// and the limit.
extern const char kCatExpTooDeepError[];

// The deepest nesting of Op elements a CatExp holds: what the XML parser
// takes below a report's CatExp (Document, VorquayReport, ZRDSConnection,
// DataPool and CatExp above the first Op). The reader refuses a deeper
// element and no save writes one, so what a save writes its next load
// reads, and neither goes deeper into the stack than this.
constexpr int kCatExpMaxDepth = kXMLMaxDepth - 5;

// A decimal id as reports store them: digits only, at most 0xFFFFFFFF.
// False (out unchanged) for anything else, an empty text included.
BOOL ParseDecimalId(const char *pszBegin, const char *pszEnd, DWORD &out);
BOOL ParseDecimalId(const char *pszText, DWORD &out);
// "T" and decimal digits that fit 32 bits; FALSE for anything else.
BOOL ParseExpressionId(const char *pszText, DWORD &serial);

// What the check of a stream found: the form that reads back as it (item
// by item, else by structure) and what that outcome depends on (see
// CheckInput in CatExp.cpp): the stream's own bytes, and for each nested
// reference what it names and the class of that. A stream whose input is
// unchanged is not checked again.
struct CatExpCheck {
  std::string input;
  bool itemByItem;
};

// Kept across the reads of a load and the writes of the saves after it:
// the check each stream passed, so that a save does not repeat what its
// load or an earlier save found; and, during one save, the streams written
// whole under "dummy", so that they are written once there.
struct CatExpForms {
  std::unordered_map<const CZRByteStream *, CatExpCheck> checked;
  std::set<const CZRByteStream *> written;
};

// Adds a CatExp child for the stream to pParent, in a form that reads back
// into the same byte code. Under a parent named "dummy" every expression
// the stream refers to is written there too, which registers all of them.
// Raises kCatExpUnsupportedError for an intersection of axis members
// (class 8) and kCatExpUnsavableError for a stream no element form reads
// back as. Each stream is checked on its own bytes: a nested reference
// stands for what it names, which is checked where it is written.
void WriteCatExp(CZRByteStream &stream, CXMLElement *pParent, CCatExpNames &names, CatExpForms *forms = nullptr);

// Reads a CatExp element into the stream, which takes its serial id. Raises
// a "ZRX Load Error : " text on a bad element, and on one that reads as a
// calculation WriteCatExp would refuse; what a good one leaves out is told
// as a warning. A plain calculation (operands joined by arithmetic
// operators, or their average) is known by its form to write back; any
// other is tried, and with `forms` the check that it writes back is
// remembered for the saves that follow.
void ReadCatExp(CZRRawBuffer &stream, CXMLElement *pCatExp, CCatExpNames &names, CatExpForms *forms = nullptr);

// How many streams have been tried in the element forms (written and read
// back) since the process began: the work of the checks above.
uint64_t CountCatExpFormTrials();
