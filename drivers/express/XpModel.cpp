// The report model of an attached database: the Express catalog read into
// a graph of dimension and variable nodes, turned into reporting dimensions
// with their drill paths, and the dimension and measure tables.
#include "XpModel.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "XpCommand.h"
#include "XpError.h"
#include "XpGlobals.h"
#include "XpLog.h"
#include "XpSnapi.h"
#include "XpStrings.h"

namespace xp {
namespace {

enum : WORD {
  kRtInsertObjName = 46,
  kRtFindZRDim = 50,
  kRtFindXpDim = 51,
  kRtFindXpVar = 52,
  kRtFindXpRel = 53,
  kRtInsertRelEdge = 54,
  kRtInsertVarEdge = 55,
  kRtNewXpDimNode = 59,
  kRtCalcDimCount = 69,
  kRtLoadDimensions = 75,
  kRtLoadRelations = 76,
  kRtMakeMeasDimMap = 77,
  kRtLoadVariables = 78,
  kRtLoadMeasures = 80,
  kRtPropagate = 81,
  kRtUpdateZrDim = 82,
  kRtNewZRDIM = 83,
  kRtApplyDimension = 84,
  kRtApplyMeasure = 85,
  kRtFindDrillPath = 86,
  kRtMarkDrillPath = 87,
  kRtSetDrillPath = 88,
  kRtFindLongestPath = 89,
  kRtSetDefaultDrillPath = 90,
  kRtSetDrillPaths = 91,
  kRtHasReflexive = 92,
  kRtUnloadMetadata = 96,
  kRtLoadMetadata = 97,
  kRtFreeDbEntry = 120,
};

// Bounds the edge arrays of the path search and its recursion, as well as the length of a path
// given by a directive.
constexpr int kMaxDepth = 64;
constexpr DWORD kNameCacheSize = 256;
constexpr DWORD kNameCacheGrowth = 512;

// Null comes back both for a null text and when memory runs out, so callers that accept a missing
// text test the source before they take null as a failure.
char *Copy(const char *text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

// Name keys are folded to upper case both on insert and on lookup, which makes the object names
// independent of case.
std::string Upper(const char *text) {
  std::string s(text);
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void FreeBlock(void *record) { std::free(record); }

DWORD Kind(const XpEdge *e) { return e->flags & kEdgeKindMask; }
bool Reverse(const XpEdge *e) { return (e->flags & kEdgeReverse) != 0; }
bool Reflexive(const XpEdge *e) { return (e->flags & kEdgeReflexive) != 0; }
WORD ZrType(const XpDimNodeEntry *n) { return static_cast<WORD>((n->flags & kZrTypeMask) >> kZrTypeShift); }

// Keeps the edges in the order they were added. That order matters later: ROOT's edges decide the
// order of the dimension table, and between drill paths of equal length the one met last wins.
void AppendEdge(XpEdge *&first, XpEdge *&last, XpEdge *e) {
  (last != nullptr ? last->next : first) = e;
  last = e;
}

// The record starts zeroed, so next and twin are null until the edge is linked. The name is a copy
// owned by the edge, and nothing is left behind when that copy fails.
XpEdge *NewEdge(WORD adjacent, const char *name, WORD noRollup, DWORD flags) {
  auto *e = static_cast<XpEdge *>(std::calloc(1, sizeof(XpEdge)));
  if (e == nullptr) return nullptr;
  e->name = Copy(name);
  if (e->name == nullptr) {
    std::free(e);
    return nullptr;
  }
  e->adjacent = adjacent;
  e->noRollup = noRollup;
  e->flags = flags;
  return e;
}

// A twin is not followed or freed here, since it belongs to the edge list of the neighbouring
// node.
void FreeEdges(XpEdge *e) {
  while (e != nullptr) {
    XpEdge *next = e->next;
    std::free(e->name);
    std::free(e);
    e = next;
  }
}

WORD NodeCount(DatabaseEntry *db) { return static_cast<WORD>(db->dimNodes.count); }

// ---- Reading the catalog ---------------------------------------------------

// One value of a labeled fetch: its name and the texts of its fields (null
// where the field has no value).
struct CatalogRow {
  // Room for 17 characters and the terminator; the names built while loading the metadata are held
  // to the same 17.
  char name[18];
  std::vector<std::string> text;
  std::vector<bool> has;
  std::vector<LONG> number;
};

// Runs a labeled catalog fetch and hands every value to `visit`.
WORD ReadCatalog(XpDriver *driver, WORD routine, const char *command, int fields,
                 const std::function<WORD(const CatalogRow &)> &visit) {
  return zrdsxpFetchOneBlock(driver, routine, command, false, [&](WORD block) -> WORD {
    const auto &sn = XpSnapi();
    WORD status = kXpDone;
    // A catalog without objects of the kind (no relations, say) is empty,
    // not broken.
    const int32_t count = sn.SnDataNumEdges(block) >= 1 ? sn.SnDataEdgeNumValues(block, 1) : -1;
    if (count < 0) status = XpFail(driver, kMsgSnapiError, routine);
    for (int32_t i = 0; status == kXpDone && i < count; ++i) {
      CatalogRow row{};
      // Fields are numbered from 1, as in the fetch command, so the vectors get one element more
      // and element 0 stays unused.
      row.text.resize(static_cast<size_t>(fields) + 1);
      row.has.resize(static_cast<size_t>(fields) + 1);
      row.number.resize(static_cast<size_t>(fields) + 1);
      int32_t r = sn.SnDataEdgeValue(block, 1, row.name, sizeof row.name);
      for (int f = 1; r == SNAPI_OK && f <= fields; ++f) {
        if (!sn.SnDataFieldHasValue(block, f)) continue;
        row.has[f] = true;
        const int32_t type = sn.SnDataFieldTypeCurrent(block, f);
        // Numbers are also written out as text, and texts below are also parsed as numbers, so a
        // visitor can read a field either way. A text such as "DECIMAL" gives the number 0.
        if (type == SNAPI_TYPE_INTEGER || type == SNAPI_TYPE_SHORT || type == SNAPI_TYPE_BOOLEAN) {
          row.number[f] = sn.SnDataFieldLong(block, f);
          row.text[f] = std::to_string(row.number[f]);
          continue;
        }
        const int32_t length = sn.SnDataFieldLengthAny(block, f);
        // A negative length is an error answer and more than 65535 is not accepted; both leave
        // through the SNAPI error path below.
        if (length < 0 || length > 0xFFFF) {
          r = SNAPI_INVALID;
          break;
        }
        std::string buffer(static_cast<size_t>(length) + 1, '\0');
        r = sn.SnDataFieldString(block, f, buffer.data(), length + 1);
        row.text[f] = buffer.c_str();
        row.number[f] = static_cast<LONG>(std::strtol(row.text[f].c_str(), nullptr, 10));
      }
      if (r != SNAPI_OK) {
        // The result code is put into the error record before XpFail, so that it is there when the
        // record is explained.
        driver->error.snResult = static_cast<DWORD>(r);
        status = XpFail(driver, kMsgSnResult, routine);
        break;
      }
      // The visitor decides whether to go on: a status other than kXpDone stops the walk and
      // becomes the result. Skipping an object is therefore done by returning kXpDone.
      status = visit(row);
      if (status != kXpDone) break;
      // Moves to the next value only while one is expected. An early end of the cells finishes the
      // read with success.
      if (i + 1 < count && sn.SnDataNext(block, 0) == SNAPI_ENDOFCELLS) break;
    }
    return status;
  });
}

// The lines of a "\n"-separated text.
std::vector<std::string> Lines(const std::string &text) {
  // Splits field texts that list several names. "REGION\r\nCITY\n" gives "REGION" and "CITY": the
  // "\r" is cut off and empty lines are dropped. The loop runs to start == size so that a last
  // line without "\n" is handled like the others.
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
    start = end + 1;
  }
  return out;
}

// Asks the directives of the database, so they have to be loaded before the catalog is read.
WORD Excluded(XpDriver *driver, DatabaseEntry *db, const char *name, BOOL *excluded) {
  return zrdsxpMatchObjName(driver, &db->directives, name, excluded);
}

// Dimensions, relations and variables share one cache with the name alone as key, so two objects
// with the same name collide even when their kinds differ. The value is a table index for
// dimensions and variables and an edge pointer for relations. The cache is created by the first
// insert.
WORD InsertName(XpDriver *driver, const char *name, WORD kind, uintptr_t value) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (db == nullptr) return XpFail(driver, kMsgInternal, kRtInsertObjName);
  if (db->objectNames == nullptr &&
      (db->objectNames = XpCacheCreate(kNameCacheSize, sizeof(XpObjNameEntry), FreeBlock)) == nullptr)
    return XpFail(driver, kMsgNoMemory, kRtInsertObjName);
  const std::string key = Upper(name);
  if (key.size() + 1 > 0xFFFF) return XpFail(driver, kMsgBadParameter, kRtInsertObjName);
  const XpObjNameEntry record{kind, value};
  // The key length counts the terminator, and FindName has to count it the same way. The growing
  // insert may put a new cache in place of the old one, which is why the address of the pointer is
  // passed.
  WORD r = XpCacheInsertGrowing(&db->objectNames, "Object Name", kNameCacheGrowth, key.c_str(),
                                 static_cast<WORD>(key.size() + 1), &record);
  // A cache that could not grow fails the insert with nothing recorded.
  if (r == kXpCacheFull) return kXpFailed;
  if (r == kXpCacheDuplicate) {
    // The name goes into the detail text first, so the duplicate-key message can say which object
    // it was.
    zrdsxpStrCat(driver, kRtInsertObjName, &driver->error.detail, name);
    return XpFail(driver, kMsgDuplicateKey, kRtInsertObjName);
  }
  if (r != kXpDone) return XpFail(driver, kMsgNoMemory, kRtInsertObjName);
  return kXpDone;
}

// 0 found (of that kind), 2 not, 3 failed.
WORD FindName(XpDriver *driver, WORD routine, const char *name, WORD kind, uintptr_t *value) {
  // A name that exists with another kind counts as not found, and so does a lookup before the
  // first name was inserted. The value is written just on success, so callers can keep a default
  // in it.
  if (driver == nullptr) return kXpFailed;
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (name == nullptr || value == nullptr || db == nullptr) return XpFail(driver, kMsgBadParameter, routine);
  if (db->objectNames == nullptr) return kXpNotFound;
  const std::string key = Upper(name);
  if (key.size() + 1 > 0xFFFF) return kXpNotFound;
  const auto *r =
      static_cast<const XpObjNameEntry *>(XpCacheFind(db->objectNames, key.c_str(), static_cast<WORD>(key.size() + 1)));
  if (r == nullptr || r->kind != kind) return kXpNotFound;
  *value = r->value;
  return kXpDone;
}

// Cuts off what stands before the first ":" or "^", so "SALES:CITY" is looked up as "CITY". Two
// names that differ only in that part are the same dimension here.
const char *AfterQualifier(const char *name) {
  const char *q = std::strpbrk(name, ":^");
  return q != nullptr ? q + 1 : name;
}

// The edge may point either way. On an XPDIM node it is the back edge to a ZRDIM, so true means
// the dimension already hangs directly under one.
bool HasKindOneEdge(const XpDimNodeEntry *n) {
  for (XpEdge *e = n->firstEdge; e != nullptr; e = e->next)
    if (Kind(e) == kEdgeZrToXp) return true;
  return false;
}

// Depth-first search down the forward edges. path holds the edges from the start to the current
// node, and a node without further edges ends a candidate, which replaces the best one when it is
// at least as long. With ends at depths 2, 3 and 3 the third is kept. Self-relations are left out
// because they lead nowhere new; a loop through several nodes runs into the depth limit and fails
// with kMsgTooManyLevels.
WORD FindLongestPath(XpDriver *driver, DatabaseEntry *db, WORD node, int depth, XpEdge **path, int *bestDepth,
                     XpEdge **best) {
  XpDimNodeEntry *n = XpNode(db, node);
  if (depth >= kMaxDepth) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "%.17s > %d", n->name, kMaxDepth);
    zrdsxpStrCat(driver, kRtFindLongestPath, &driver->error.detail, detail);
    return XpFail(driver, kMsgTooManyLevels, kRtFindLongestPath);
  }
  bool any = false;
  for (XpEdge *e = n->firstEdge; e != nullptr; e = e->next) {
    const DWORD k = Kind(e);
    if (Reverse(e) || Reflexive(e) || (k != kEdgeZrToXp && k != kEdgeRelation)) continue;
    any = true;
    path[depth] = e;
    if (FindLongestPath(driver, db, e->adjacent, depth + 1, path, bestDepth, best) != kXpDone) return kXpFailed;
  }
  if (!any && depth >= *bestDepth) {
    *bestDepth = depth;
    for (int i = 0; i < depth; ++i) best[i] = path[i];
  }
  return kXpDone;
}

// This and the following word functions use the code as an index, so the order of the words has to
// match the numeric values of the constants. A code beyond the table gives an empty text, which
// keeps the dumps going.
const char *TypeWord(WORD type) {
  static const char *const kWords[] = {"", "ROOT", "ZRDIM", "XPDIM", "?"};
  return type <= 4 ? kWords[type] : "";
}
const char *DataTypeWord(WORD type) {
  static const char *const kWords[] = {"", "TEXT", "ID", "INTEGER", "TIME", "CONJOINT", "?"};
  return type <= 6 ? kWords[type] : "";
}
const char *VarTypeWord(WORD type) {
  static const char *const kWords[] = {"",   "TEXT",     "ID",      "INTEGER",  "?",       "?",
                                       "SHORTINT", "DECIMAL", "SHORTDEC", "BOOLEAN", "DATE", "?"};
  return type <= 11 ? kWords[type] : "";
}
const char *ZrTypeWord(WORD type) {
  static const char *const kWords[] = {"", "Measure ", "Time ", "Unknown zrdimType "};
  return type <= 3 ? kWords[type] : "";
}
const char *MetaWord(DWORD kind) {
  static const char *const kWords[] = {"",
                                       "ExpressView metadata ",
                                       "Sales Analyzer metadata ",
                                       "FMS metadata ",
                                       "EIS metadata",
                                       "Unknown metadata "};
  return kind <= 5 ? kWords[kind] : "";
}
const char *EdgeKindWord(DWORD kind) {
  static const char *const kWords[] = {"ROOT  ", "ZRDIM ", "XPDIM ", "VAR   ?"};
  return kind <= 3 ? kWords[kind] : "";
}

// The dumps and cache statistics reopen the log for appending.
bool DumpLog() {
  if (XpGlobals().logPath == nullptr) return false;
  if (!XpLogIsOpen()) XpLogReopen();
  return XpLogIsOpen();
}

}  // namespace

// ---- Access --------------------------------------------------------------

XpDimNodeEntry *XpNode(DatabaseEntry *db, WORD index) {
  // Index 0 is valid here and gives ROOT. The pointer leads straight into the table's rows, so it
  // must not be kept across a call that can add a node; callers go back to the index and ask
  // again.
  if (db == nullptr || index >= static_cast<WORD>(db->dimNodes.count)) return nullptr;
  return reinterpret_cast<XpDimNodeEntry *>(db->dimNodes.rows) + index;
}

// Row 0 is refused, which lets a variable index of 0 stand for no variable.
XpVarNodeEntry *XpVar(DatabaseEntry *db, WORD index) {
  if (db == nullptr || index == 0 || index >= static_cast<WORD>(db->varNodes.count)) return nullptr;
  return reinterpret_cast<XpVarNodeEntry *>(db->varNodes.rows) + index;
}

// ---- Names ---------------------------------------------------------------

WORD zrdsxpInsertObjName(XpDriver *driver, const char *name, WORD kind, WORD index, XpEdge *edge) {
  if (driver == nullptr) return kXpFailed;
  if (name == nullptr || kind < kObjDimension || kind > kObjVariable || (index == 0 && edge == nullptr))
    return XpFail(driver, kMsgBadParameter, kRtInsertObjName);
  // Relations are filed by the address of their edge, the other two kinds by their index. That is
  // why an index of 0 is accepted just when an edge is given.
  const uintptr_t value = kind == kObjRelation ? reinterpret_cast<uintptr_t>(edge) : index;
  return InsertName(driver, name, kind, value);
}

// Finds XPDIM nodes alone, as names of ROOT and of ZRDIM nodes are not put into the name cache. A
// qualifier before the name is ignored. *node keeps its value when nothing is found.
WORD zrdsxpFindXpDimByName(XpDriver *driver, const char *name, WORD *node) {
  if (name == nullptr || node == nullptr)
    return driver == nullptr ? WORD{kXpFailed} : XpFail(driver, kMsgBadParameter, kRtFindXpDim);
  uintptr_t value = 0;
  const WORD r = FindName(driver, kRtFindXpDim, AfterQualifier(name), kObjDimension, &value);
  if (r == kXpDone) *node = static_cast<WORD>(value);
  return r;
}

// The name is looked up as given; unlike for dimensions, a qualifier is not cut off.
WORD zrdsxpFindXpVarByName(XpDriver *driver, const char *name, WORD *variable) {
  uintptr_t value = 0;
  const WORD r = FindName(driver, kRtFindXpVar, name, kObjVariable, &value);
  if (r == kXpDone) *variable = static_cast<WORD>(value);
  return r;
}

// Returns the forward edge, from parent to child, which still belongs to the graph. Relations of a
// dimension with itself and the links from a ZRDIM are not filed by name and so are not found
// here.
WORD zrdsxpFindXpRelByName(XpDriver *driver, const char *name, XpEdge **edge) {
  uintptr_t value = 0;
  const WORD r = FindName(driver, kRtFindXpRel, name, kObjRelation, &value);
  if (r == kXpDone) *edge = reinterpret_cast<XpEdge *>(value);
  return r;
}

// Walks ROOT's edges instead of using the name cache, because a ZRDIM may carry the same name as
// the XPDIM below it. The answer is kXpNotFound while no ROOT exists yet.
WORD zrdsxpFindZRDimByName(XpDriver *driver, const char *name, WORD *node) {
  if (driver == nullptr) return kXpFailed;
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (name == nullptr || node == nullptr || db == nullptr) return XpFail(driver, kMsgBadParameter, kRtFindZRDim);
  XpDimNodeEntry *root = XpNode(db, 0);
  if (root == nullptr) return kXpNotFound;
  const char *wanted = AfterQualifier(name);
  for (XpEdge *e = root->firstEdge; e != nullptr; e = e->next) {
    if (Kind(e) != kEdgeFromRoot) continue;
    XpDimNodeEntry *n = XpNode(db, e->adjacent);
    if (n != nullptr && strcasecmp(n->name, wanted) == 0) {
      *node = e->adjacent;
      return kXpDone;
    }
  }
  return kXpNotFound;
}

// ---- Graph building --------------------------------------------------------

WORD zrdsxpNewXpDimNodeEntry(XpDriver *driver, SHORT rowsWanted, const char *name, WORD type, WORD *node) {
  if (driver == nullptr) return kXpFailed;
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (node == nullptr || name == nullptr || db == nullptr) return XpFail(driver, kMsgBadParameter, kRtNewXpDimNode);
  XpTable &t = db->dimNodes;
  if (t.rows == nullptr) {
    if (zrdsxpNewTable(driver, &t, rowsWanted > 1 ? rowsWanted : 1, sizeof(XpDimNodeEntry), 8,
                       zrdsxpFreeXpDimNodeEntry) != kXpDone)
      return XpFail(driver, kMsgNoMemory, kRtNewXpDimNode);
  }
  // The count is a SHORT, so the table stops at 32767 rows.
  if (t.count == 0x7FFF) return XpFail(driver, kMsgNoMemory, kRtNewXpDimNode);
  // rowsWanted is a hint for the size and may be 0; room for at least one more row is asked for in
  // either case.
  SHORT wanted = rowsWanted > t.count ? rowsWanted : static_cast<SHORT>(t.count + 1);
  if (zrdsxpExpandTable(driver, &t, wanted) != kXpDone) return kXpFailed;
  const WORD index = static_cast<WORD>(t.count);
  auto *n = reinterpret_cast<XpDimNodeEntry *>(t.rows) + index;
  *n = XpDimNodeEntry{};
  n->type = type;
  n->name = Copy(name);
  // The row is not counted yet, so a failed name copy leaves the table as long as it was.
  if (n->name == nullptr) return XpFail(driver, kMsgNoMemory, kRtNewXpDimNode);
  ++t.count;
  // Every variable's dimension set keeps one bit per node.
  if (t.count > 8 && t.count % 8 == 1) {
    // Going from 8 to 9 nodes gives (9 + 7) / 8 = 2 bytes, as node 8 is bit 0 of byte 1. Only the
    // last byte can be new, and realloc leaves it undefined, so it is cleared below.
    const size_t bytes = static_cast<size_t>(t.count + 7) / 8;
    for (SHORT v = 1; v < db->varNodes.count; ++v) {
      XpVarNodeEntry *var = XpVar(db, static_cast<WORD>(v));
      if (var == nullptr || var->dimensionSet == nullptr) continue;
      auto *grown = static_cast<BYTE *>(std::realloc(var->dimensionSet, bytes));
      if (grown == nullptr) return XpFail(driver, kMsgNoMemory, kRtNewXpDimNode);
      grown[bytes - 1] = 0;
      var->dimensionSet = grown;
    }
  }
  *node = index;
  // Only XPDIM names enter the cache. This lets the metadata load create a ZRDIM with the name of
  // its XPDIM without a duplicate key.
  if (type == kNodeXpDim && InsertName(driver, name, kObjDimension, index) != kXpDone) return kXpFailed;
  return kXpDone;
}

// Links two nodes, and the type of the parent decides what the link is: from ROOT a plain list
// entry, from a ZRDIM a link to an XPDIM, otherwise a relation. The last two get a back edge in
// the child, so the graph can be walked both ways. A relation REGION.CITY yields REGION -> CITY in
// REGION's list and a reverse edge in CITY's list.
WORD zrdsxpInsertRelEdge(XpDriver *driver, WORD parent, WORD child, const char *name, WORD noRollup) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  XpDimNodeEntry *p = XpNode(db, parent);
  XpDimNodeEntry *c = XpNode(db, child);
  if (p == nullptr || c == nullptr || name == nullptr) return XpFail(driver, kMsgInternal, kRtInsertRelEdge);
  XpEdge *forward = NewEdge(child, name, noRollup, 0);
  if (forward == nullptr) return XpFail(driver, kMsgNoMemory, kRtInsertRelEdge);
  // Attached at once, so that the node owns the edge and frees it even when a later step here
  // fails.
  AppendEdge(p->firstEdge, p->lastEdge, forward);
  // A dimension related to itself gets a single edge without twin or name entry and is not counted
  // as parent or child. It still looks like a top or a leaf to the passes in zrdsxpLoadMetadata,
  // and the node flag records the relation.
  if (parent == child) {
    p->flags |= kNodeReflexive;
    forward->flags = kEdgeRelation | kEdgeReflexive;
    forward->noRollup = 0;
    return kXpDone;
  }
  ++p->childEdges;
  // ROOT's edges keep the flags 0 they were made with and have no back edge. The child's
  // parentEdges does not count them, while a link from a ZRDIM does count.
  if (p->type == kNodeRoot) return kXpDone;
  const DWORD kind = p->type == kNodeZrDim ? kEdgeZrToXp : kEdgeRelation;
  forward->flags = kind;
  // Links from a ZRDIM are not filed, since one ZRDIM can have several links with the same name,
  // which the cache would refuse as duplicates.
  if (kind == kEdgeRelation && InsertName(driver, name, kObjRelation, reinterpret_cast<uintptr_t>(forward)) != kXpDone)
    return kXpFailed;
  ++c->parentEdges;
  XpEdge *back = NewEdge(parent, name, noRollup, kind | kEdgeReverse);
  if (back == nullptr) return XpFail(driver, kMsgNoMemory, kRtInsertRelEdge);
  AppendEdge(c->firstEdge, c->lastEdge, back);
  // The twins let zrdsxpMarkDrillPath change both directions together and let zrdsxpSetDrillPath
  // get from a back edge to the forward one.
  forward->twin = back;
  back->twin = forward;
  return kXpDone;
}

// A one-way edge from the variable to one of its dimensions. The data type of the variable has to
// be set before the call, because it decides whether the node's numeric count goes up.
WORD zrdsxpInsertVarEdge(XpDriver *driver, WORD variable, WORD node) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  XpVarNodeEntry *v = XpVar(db, variable);
  XpDimNodeEntry *n = XpNode(db, node);
  if (v == nullptr || n == nullptr) return XpFail(driver, kMsgInternal, kRtInsertVarEdge);
  XpEdge *e = NewEdge(node, n->name, 0, kEdgeVariable);
  if (e == nullptr) return XpFail(driver, kMsgNoMemory, kRtInsertVarEdge);
  AppendEdge(v->firstEdge, v->lastEdge, e);
  ++v->dimensionCount;
  ++n->variableCount;
  const WORD t = v->dataType;
  if (t == kVarInteger || t == kVarShortInteger || t == kVarDecimal || t == kVarShort) ++n->numericVariableCount;
  return kXpDone;
}

// Marks the node in the variable's bit set and then climbs the relations to its ancestors, so the
// set covers the levels above the variable's own dimensions as well. Self-relations and links to a
// ZRDIM are not followed. The set is made by the first call for a variable.
WORD zrdsxpMakeMeasDimMap(XpDriver *driver, WORD variable, WORD node) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  XpVarNodeEntry *v = XpVar(db, variable);
  XpDimNodeEntry *n = XpNode(db, node);
  if (v == nullptr || n == nullptr) return XpFail(driver, kMsgInternal, kRtMakeMeasDimMap);
  if (v->dimensionSet == nullptr) {
    v->dimensionSet = static_cast<BYTE *>(std::calloc(static_cast<size_t>(NodeCount(db) + 7) / 8 + 1, 1));
    if (v->dimensionSet == nullptr) return XpFail(driver, kMsgNoMemory, kRtMakeMeasDimMap);
  }
  // One bit per node index: node 10 is bit 2 of byte 1.
  v->dimensionSet[node / 8] = static_cast<BYTE>(v->dimensionSet[node / 8] | (1u << (node % 8)));
  for (XpEdge *e = n->firstEdge; e != nullptr; e = e->next)
    if (Kind(e) == kEdgeRelation && Reverse(e) && zrdsxpMakeMeasDimMap(driver, variable, e->adjacent) != kXpDone)
      return kXpFailed;
  return kXpDone;
}

// Copies the node's measurable bit along its relations, to the children with direction 0 and to
// the parents otherwise, and goes on from there. The bit is replaced, not added, so a clear bit
// would be passed on too; the caller in zrdsxpLoadMetadata starts from nodes that have it set.
WORD zrdsxpPropagateIsMeasurableFlag(XpDriver *driver, WORD node, WORD direction) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  XpDimNodeEntry *n = XpNode(db, node);
  if (n == nullptr || n->type != kNodeXpDim) return XpFail(driver, kMsgBadParameter, kRtPropagate);
  for (XpEdge *e = n->firstEdge; e != nullptr; e = e->next) {
    if (Kind(e) != kEdgeRelation || Reverse(e) != (direction != 0) || e->adjacent == node) continue;
    n = XpNode(db, node);
    XpDimNodeEntry *other = XpNode(db, e->adjacent);
    other->flags = (other->flags & ~kNodeMeasurable) | (n->flags & kNodeMeasurable);
    XpLog("\t\t\t- ancestor XPDIM %s is now measurable\n", other->name);
    if (zrdsxpPropagateIsMeasurableFlag(driver, e->adjacent, direction) != kXpDone) return kXpFailed;
  }
  return kXpDone;
}

// Hands a ZRDIM number to the nodes reached over relations, downwards with direction 0 and upwards
// otherwise. The starting node is not given the number, so callers set it themselves beforehand.
// Called on a ZRDIM, it starts from the dimensions linked below it.
WORD zrdsxpUpdateZRdimNodeIdx(XpDriver *driver, WORD node, WORD zrDim, WORD direction) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  XpDimNodeEntry *n = XpNode(db, node);
  if (n == nullptr) return XpFail(driver, kMsgBadParameter, kRtUpdateZrDim);
  for (XpEdge *e = n->firstEdge; e != nullptr; e = e->next) {
    if (n->type == kNodeXpDim) {
      if (Kind(e) != kEdgeRelation || Reverse(e) != (direction != 0)) continue;
      XpDimNodeEntry *other = XpNode(db, e->adjacent);
      // A node that has a number keeps it, and the walk does not go past it, so the first ZRDIM to
      // reach a dimension owns it. 0 can mean unowned because node 0 is ROOT.
      if (other->zrDimNode != 0) continue;
      other->zrDimNode = zrDim;
      if (e->adjacent != node && zrdsxpUpdateZRdimNodeIdx(driver, e->adjacent, zrDim, direction) != kXpDone)
        return kXpFailed;
    } else if (Kind(e) == kEdgeZrToXp && !Reverse(e)) {
      if (zrdsxpUpdateZRdimNodeIdx(driver, e->adjacent, zrDim, direction) != kXpDone) return kXpFailed;
    }
  }
  return kXpDone;
}

// Climbs the relations from child to parent and stops at the first ancestor with a relation to
// itself. kXpDone means there is one, kXpNotFound there is none, and other values are failures.
// The starting node's own flag is not looked at.
WORD zrdsxpHasReflexiveAncestor(XpDriver *driver, WORD node) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  XpDimNodeEntry *n = XpNode(db, node);
  if (n == nullptr) return XpFail(driver, kMsgBadParameter, kRtHasReflexive);
  for (XpEdge *e = n->firstEdge; e != nullptr; e = e->next) {
    if (Kind(e) != kEdgeRelation || !Reverse(e)) continue;
    if ((XpNode(db, e->adjacent)->flags & kNodeReflexive) != 0) return kXpDone;
    const WORD r = zrdsxpHasReflexiveAncestor(driver, e->adjacent);
    if (r != kXpNotFound) return r;
  }
  return kXpNotFound;
}

// Creates a reporting dimension under ROOT and, unless xpDim is 0, puts that XPDIM below it and
// claims its descendants. A name already used by another ZRDIM is refused. 0 serves for a
// dimension without an XPDIM, such as the measure dimension, as node 0 is ROOT.
WORD zrdsxpNewZRDIM(XpDriver *driver, const char *name, const char *label, WORD type, WORD xpDim, WORD noRollup,
                    WORD *node) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (db == nullptr || name == nullptr || name[0] == '\0' || node == nullptr || xpDim >= NodeCount(db))
    return XpFail(driver, kMsgBadParameter, kRtNewZRDIM);
  WORD existing = 0;
  const WORD found = zrdsxpFindZRDimByName(driver, name, &existing);
  if (found == kXpFailed) return kXpFailed;
  if (found == kXpDone) {
    zrdsxpStrCat(driver, kRtNewZRDIM, &driver->error.detail, name);
    return XpFail(driver, kMsgDuplicateDimension, kRtNewZRDIM);
  }
  WORD index = 0;
  if (zrdsxpNewXpDimNodeEntry(driver, 0, name, kNodeZrDim, &index) != kXpDone) return kXpFailed;
  XpDimNodeEntry *n = XpNode(db, index);
  // The type is kept in a bit field of the flags, from which ZrType reads it back for the dumps.
  n->flags |= static_cast<DWORD>(type) << kZrTypeShift;
  if (type == kZrTime) db->timeZrDim = index;
  if (type == kZrMeasure) db->measureZrDim = index;
  if (label != nullptr && (n->label = Copy(label)) == nullptr) return XpFail(driver, kMsgNoMemory, kRtNewZRDIM);
  if (zrdsxpInsertRelEdge(driver, 0, index, "ROOT", 1) != kXpDone) return kXpFailed;
  if (xpDim != 0) {
    // Both node pointers are fetched after the new node was added, since growing the table may
    // have moved the rows.
    XpDimNodeEntry *top = XpNode(db, xpDim);
    // Set before the walk below, which numbers just the nodes under this one.
    top->zrDimNode = index;
    n = XpNode(db, index);
    if (type != kZrTime && top->longDescription != nullptr &&
        (n->longDescription = Copy(top->longDescription)) == nullptr)
      return XpFail(driver, kMsgNoMemory, kRtNewZRDIM);
    if (zrdsxpInsertRelEdge(driver, index, xpDim, name, noRollup) != kXpDone) return kXpFailed;
    if (zrdsxpUpdateZRdimNodeIdx(driver, xpDim, index, 0) != kXpDone) return kXpFailed;
  }
  *node = index;
  return kXpDone;
}

// Adds up the categories below a node, starting with 1 for the root of a ZRDIM. A link that rolls
// up adds the child's values, one that does not adds one category per value of the parent. With 5
// years and 60 months, TIME -> YEAR -> MONTH gives 1 + 5 + 60 = 66; if YEAR -> MONTH did not roll
// up it would be 1 + 5 + 5 = 11. The drill paths must be set first, because they decide which
// links roll up.
DWORD zrdsxpCalcDimCategoryCount(XpDriver *driver, WORD node) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  XpDimNodeEntry *n = XpNode(db, node);
  if (n == nullptr) return 0;
  DWORD count = n->type == kNodeZrDim ? 1 : 0;
  for (XpEdge *e = n->firstEdge; e != nullptr; e = e->next) {
    const DWORD k = Kind(e);
    if (Reverse(e) || (k != kEdgeZrToXp && k != kEdgeRelation)) continue;
    XpDimNodeEntry *other = XpNode(db, e->adjacent);
    // A self-relation adds the dimension's values once and is not followed, as that would not end.
    if (Reflexive(e)) {
      count += other->valueCount;
    } else {
      count += e->noRollup != 0 ? n->valueCount : other->valueCount;
      count += zrdsxpCalcDimCategoryCount(driver, e->adjacent);
    }
  }
  return count;
}

// Row callback of the node table. Freeing one node alone would leave its neighbours with twin
// pointers to freed edges; zrdsxpFreeDbEntry therefore releases the table as a whole.
void zrdsxpFreeXpDimNodeEntry(void *row) {
  auto *n = static_cast<XpDimNodeEntry *>(row);
  if (n == nullptr) return;
  FreeEdges(n->firstEdge);
  std::free(n->name);
  std::free(n->label);
  std::free(n->longDescription);
  std::free(n->idcode);
  *n = XpDimNodeEntry{};
}

void zrdsxpFreeXpVarNodeEntry(void *row) {
  auto *v = static_cast<XpVarNodeEntry *>(row);
  if (v == nullptr) return;
  FreeEdges(v->firstEdge);
  std::free(v->name);
  std::free(v->label);
  std::free(v->longDescription);
  std::free(v->dimensionSet);
  std::free(v->format);
  *v = XpVarNodeEntry{};
}

// ---- Loaders ---------------------------------------------------------------

WORD zrdsxpLoadDimensions(XpDriver *driver) {
  XpLogLine("\t  LoadDimensions");
  DatabaseEntry *db = XpCurrentDatabase(driver);
  auto fail = [&]() {
    XpLogLine("\t  *E* Failure in LoadDimensions");
    return kXpFailed;
  };
  WORD status = kXpFailed;
  // Counts the dimensions that have an IDCODE property. If there is at least one, only those
  // dimensions are read, with two more fields; otherwise the whole set is read without them.
  const LONG withId = zrdsxpDoFetchLong(
      driver, "fetch nafill(numlines(limit(name to obj(type) eq 'DIMENSION' and obj(hasproperty 'IDCODE'))) '0')",
      &status);
  if (status != kXpDone || withId < 0) return fail();
  const bool idcode = withId > 0;
  const char *command =
      idcode ? "limit name to obj(type) eq 'DIMENSION' and obj(hasproperty 'IDCODE'); fetch obj(data) obj(dimmax) "
               "obj(ld) obj(period) obj(width) obj(property 'ISXVMETA') obj(property 'IDCODE') labeled"
             : "limit name to obj(type) eq 'DIMENSION'; fetch obj(data) obj(dimmax) obj(ld) obj(period) obj(width) "
               "labeled";
  WORD root = 0;
  // The row hint is the number of dimensions plus one for ROOT, held below the SHORT limit.
  // Without IDCODE dimensions it is 1 and the table grows while reading.
  if (zrdsxpNewXpDimNodeEntry(driver, static_cast<SHORT>(withId > 0x7FF0 ? 0x7FF0 : withId + 1), "ROOT", kNodeRoot,
                              &root) != kXpDone)
    return fail();
  // ROOT has to be row 0: the code reaches it as XpNode(db, 0), and a node number of 0 means none
  // elsewhere.
  if (root != 0) {
    zrdsxpSetXpError(driver, kMsgInternal, kRtLoadDimensions);
    return fail();
  }
  // The field numbers used in the visitor follow the order in the command: 1 is obj(data), 2
  // obj(dimmax), 3 obj(ld), 4 obj(period), 5 obj(width), and 6 and 7 the two properties. A change
  // to the command has to be made in both variants and here.
  const WORD r = ReadCatalog(driver, kRtLoadDimensions, command, idcode ? 7 : 5, [&](const CatalogRow &row) -> WORD {
    BOOL excluded = FALSE;
    if (Excluded(driver, db, row.name, &excluded) != kXpDone) return kXpFailed;
    // An excluded dimension gets no node. Relations and variables that use it fail to find it
    // later and are left out in turn.
    if (excluded) return kXpDone;
    WORD index = 0;
    if (zrdsxpNewXpDimNodeEntry(driver, 0, row.name, kNodeXpDim, &index) != kXpDone) return kXpFailed;
    XpDimNodeEntry *n = XpNode(db, index);
    const std::string &type = row.text[1];
    // A DATE dimension also takes its period from field 4. A type name that is none of those
    // listed makes the dimension conjoint, which pass 1 of zrdsxpLoadMetadata later bars from
    // being measurable.
    if (type == "TEXT") n->dataType = kDimText;
    else if (type == "DATE") {
      n->dataType = kDimTime;
      const std::string &p = row.text[4];
      n->timePeriod = p == "YEAR" ? kPeriodYear : p == "QUARTER" ? kPeriodQuarter : p == "MONTH" ? kPeriodMonth
                      : p == "WEEK" ? kPeriodWeek : p == "DAY" ? kPeriodDay : 0;
    } else if (type == "ID") n->dataType = kDimId;
    else if (type == "INTEGER" || type == "SHORTINTEGER" || type == "DECIMAL" || type == "SHORT" || type == "BOOLEAN")
      n->dataType = kDimInteger;
    else if (row.has[1]) n->dataType = kDimConjoint;
    if (row.has[2]) n->valueCount = static_cast<DWORD>(row.number[2]) & 0xFFFF;
    if (row.has[3] && (n->longDescription = Copy(row.text[3].c_str())) == nullptr)
      return XpFail(driver, kMsgNoMemory, kRtLoadDimensions);
    if (row.has[5]) n->width = static_cast<WORD>(row.number[5]);
    if (idcode) {
      // Sets the metadata kind to 1, the first entry after the empty one in MetaWord.
      if (row.has[6] && row.number[6] != 0) n->flags |= 1u << kMetaShift;
      if (row.has[7] && (n->idcode = Copy(row.text[7].c_str())) == nullptr)
        return XpFail(driver, kMsgNoMemory, kRtLoadDimensions);
    }
    return kXpDone;
  });
  return r == kXpDone ? kXpDone : fail();
}

// Turns relations into edges between dimension nodes, so the dimensions must be loaded already.
// The dimension a relation holds values of is the parent and the one it is dimensioned by is the
// child: data REGION with dims CITY becomes REGION -> CITY. A relation that does not fit is logged
// and skipped without failing the load.
WORD zrdsxpLoadRelations(XpDriver *driver) {
  XpLogLine("\t  LoadRelations");
  DatabaseEntry *db = XpCurrentDatabase(driver);
  const WORD r = ReadCatalog(driver, kRtLoadRelations, "limit name to obj(type) eq 'RELATION'; fetch obj(data) obj(dims) labeled", 2,
                             [&](const CatalogRow &row) -> WORD {
                               BOOL excluded = FALSE;
                               if (Excluded(driver, db, row.name, &excluded) != kXpDone) return kXpFailed;
                               if (excluded) return kXpDone;
                               const auto parents = Lines(row.text[1]);
                               const auto children = Lines(row.text[2]);
                               WORD parent = 0, child = 0;
                               for (const auto &p : parents) {
                                 const WORD f = zrdsxpFindXpDimByName(driver, p.c_str(), &parent);
                                 if (f == kXpFailed) return kXpFailed;
                                 // Not found means the dimension has no node; the whole relation
                                 // is dropped, not just this name.
                                 if (f != kXpDone) {
                                   XpLog("\t\tRelation %s ignored because parent dimension %s was excluded\n", row.name, p.c_str());
                                   return kXpDone;
                                 }
                               }
                               for (const auto &c : children) {
                                 const WORD f = zrdsxpFindXpDimByName(driver, c.c_str(), &child);
                                 if (f == kXpFailed) return kXpFailed;
                                 if (f != kXpDone) {
                                   XpLog("\t\tRelation %s ignored because child dimension %s was excluded\n", row.name, c.c_str());
                                   return kXpDone;
                                 }
                               }
                               // An edge joins two nodes, so exactly one name on either side is
                               // needed. A relation over CITY and PRODUCT, for example, is ignored
                               // here.
                               if (children.size() != 1 || parents.size() != 1) {
                                 XpLog("\t\t*I* Non-binary relation %s ignored\n", row.name);
                                 return kXpDone;
                               }
                               // Relations start out as not rolled up; zrdsxpMarkDrillPath clears
                               // that for the ones on a drill path.
                               return zrdsxpInsertRelEdge(driver, parent, child, row.name, 1);
                             });
  if (r != kXpDone) XpLogLine("\t  *E* Failure in LoadRelations");
  return r;
}

// Reads variables and formulas into the variable table and links them to their dimensions. It has
// to run after the dimensions and relations, because the bit set of a measurable variable is built
// by climbing the relations that exist at that moment.
WORD zrdsxpLoadVariables(XpDriver *driver) {
  XpLogLine("\t  LoadVariables");
  DatabaseEntry *db = XpCurrentDatabase(driver);
  auto fail = [&]() {
    XpLogLine("\t  *E* Failure in LoadVariables");
    return kXpFailed;
  };
  if (zrdsxpNewTable(driver, &db->varNodes, 0, sizeof(XpVarNodeEntry), 8, zrdsxpFreeXpVarNodeEntry) != kXpDone)
    return fail();
  db->varNodes.count = 1;  // row 0 is never used
  const WORD r = ReadCatalog(
      driver, kRtLoadVariables,
      "limit name to obj(type) eq 'VARIABLE' or obj(type) eq 'FORMULA'; fetch obj(data) obj(dims) obj(numdims) "
      "obj(width) obj(ld) labeled",
      5, [&](const CatalogRow &row) -> WORD {
        const WORD next = static_cast<WORD>(db->varNodes.count);
        if (next >= 0x7FFE) return XpFail(driver, kMsgNoMemory, kRtLoadVariables);
        // Makes room for the row, but the count goes up further down, after the dimensions have
        // been resolved. A variable skipped before that leaves no gap, and its row is used for the
        // next one.
        if (zrdsxpExpandTable(driver, &db->varNodes, static_cast<SHORT>(next + 1)) != kXpDone) return kXpFailed;
        BOOL excluded = FALSE;
        if (Excluded(driver, db, row.name, &excluded) != kXpDone) return kXpFailed;
        if (excluded) return kXpDone;
        // The dimensions are collected before the variable is stored, so one missing dimension
        // drops it without edges or counts to undo.
        std::vector<WORD> dims;
        for (const auto &d : Lines(row.text[2])) {
          WORD node = 0;
          const WORD f = zrdsxpFindXpDimByName(driver, d.c_str(), &node);
          if (f == kXpFailed) return kXpFailed;
          if (f != kXpDone) {
            XpLog("\t\tVariable %s is unmeasurable because dimension %s was excluded\n", row.name, d.c_str());
            return kXpDone;
          }
          dims.push_back(node);
        }
        db->varNodes.count = static_cast<SHORT>(next + 1);
        XpVarNodeEntry *v = XpVar(db, next);
        if ((v->name = Copy(row.name)) == nullptr) return XpFail(driver, kMsgNoMemory, kRtLoadVariables);
        if (InsertName(driver, row.name, kObjVariable, next) != kXpDone) return kXpFailed;
        const std::string &type = row.text[1];
        bool numeric = true;
        if (type == "INTEGER") v->dataType = kVarInteger;
        else if (type == "SHORTINTEGER") v->dataType = kVarShortInteger;
        else if (type == "DECIMAL") v->dataType = kVarDecimal;
        else if (type == "SHORT") v->dataType = kVarShort;
        else {
          // The types above are the numeric ones that can be measured. Those below are stored but
          // not measurable, and an unlisted type fails the whole load.
          numeric = false;
          if (type == "TEXT") v->dataType = kVarText;
          else if (type == "ID") v->dataType = kVarId;
          else if (type == "BOOLEAN") v->dataType = kVarBoolean;
          else if (type == "DATE") v->dataType = kVarDate;
          else return XpFail(driver, kMsgInternal, kRtLoadVariables);
        }
        // Measurable takes a numeric type and at least one dimension. zrdsxpLoadMeasures later
        // asks for two or more.
        v->measurable = numeric && row.has[3] && row.number[3] > 0 ? 1 : 0;
        if (row.has[4]) v->width = static_cast<WORD>(row.number[4]);
        for (WORD node : dims) {
          if (zrdsxpInsertVarEdge(driver, next, node) != kXpDone) return kXpFailed;
          // Each dimension of a measurable variable becomes measurable itself, which is where pass
          // 1 of zrdsxpLoadMetadata starts from. Variables that are not measurable get edges but
          // no bit set.
          if (XpVar(db, next)->measurable) {
            XpNode(db, node)->flags |= kNodeMeasurable;
            if (zrdsxpMakeMeasDimMap(driver, next, node) != kXpDone) return kXpFailed;
          }
        }
        v = XpVar(db, next);
        if (row.has[5] && !row.text[5].empty() && (v->longDescription = Copy(row.text[5].c_str())) == nullptr)
          return XpFail(driver, kMsgNoMemory, kRtLoadVariables);
        return kXpDone;
      });
  return r == kXpDone ? kXpDone : fail();
}

// Gives the chosen variables a measure row and a category under the root of the measure dimension.
// The choice is made first, so the table can be created with its final size. Decimals, rollup and
// format are copied from the variables, so the measure directives must have been applied before.
WORD zrdsxpLoadMeasures(XpDriver *driver, DimensionEntry *measureRow) {
  XpLogLine("\t  LoadMeasures");
  DatabaseEntry *db = XpCurrentDatabase(driver);
  auto fail = [&]() {
    XpLogLine("\t  *E* Failure in LoadMeasures");
    return kXpFailed;
  };
  std::vector<WORD> chosen;
  for (SHORT i = 1; i < db->varNodes.count; ++i) {
    XpVarNodeEntry *v = XpVar(db, static_cast<WORD>(i));
    if (!v->measurable) continue;
    // Skipped, not failed: a variable with a single dimension stays in the variable table but does
    // not become a measure.
    if (v->dimensionCount < 2) {
      XpLog("\t\t*I* Variable %s ignored because it has < 2 dimensions\n", v->name);
      continue;
    }
    if (chosen.size() >= kLastMeasureId - kFirstMeasureId + 1) break;  // the measure id range is full
    v->measureZrDim = db->measureZrDim;
    chosen.push_back(static_cast<WORD>(i));
  }
  if (chosen.empty()) {
    XpLogLine("\t  *E* No measurable variables found in this database");
    zrdsxpSetXpError(driver, kMsgNoMeasures, kRtLoadMeasures);
    return fail();
  }
  DWORD rootId = 0;
  // The root category comes before the measures, and its id goes into the dimension row.
  if (zrdsxpNewCategory(driver, measureRow->dimension.id, kCatRoot, db->measureZrDim, 0, nullptr, &rootId) != kXpDone)
    return fail();
  measureRow->dimension.rootCategoryId = rootId;
  if (zrdsxpNewTable(driver, &db->measures, static_cast<SHORT>(chosen.size()), sizeof(ZRDS_MEASURE), 0, nullptr) !=
      kXpDone)
    return fail();
  for (WORD index : chosen) {
    XpVarNodeEntry *v = XpVar(db, index);
    // Measure ids run on from the counter that zrdsxpFreeDbEntry sets to 255, so the first one
    // after that is 256.
    const DWORD id = ++db->lastMeasureId;
    auto *m = reinterpret_cast<ZRDS_MEASURE *>(db->measures.rows) + db->measures.count;
    ++db->measures.count;
    *m = ZRDS_MEASURE{};
    m->id = id;
    m->reserved1 = v->decimals;
    m->aggregation = v->rollup;
    m->status = 1u << 1;
    if (v->format != nullptr) m->status |= kStatusFormat;
    // Links the variable to its measure row by index, which stays right should the rows move.
    v->measureRow = static_cast<DWORD>(db->measures.count - 1);
    // The category is passed the measure's own id, whereas rootId above went in as 0.
    DWORD categoryId = id;
    if (zrdsxpNewCategory(driver, measureRow->dimension.id, kCatMeasure, index, 0, nullptr, &categoryId) != kXpDone)
      return fail();
    ++db->header.measureCount;
  }
  CategoryRec *root = nullptr;
  if (zrdsxpGetXpCategory(driver, rootId, &root) != kXpDone) {
    zrdsxpSetXpError(driver, kMsgInternal, kRtLoadMeasures);
    return fail();
  }
  // Known only now that the measures have been counted; the root was created before them.
  root->category.childCount = db->header.measureCount;
  return kXpDone;
}

// ---- Directives applied to the model -----------------------------------------

WORD zrdsxpApplyDimensionDirectives(XpDriver *driver) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  char detail[160];
  auto fail = [&](const char *format, WORD line, const char *name) {
    std::snprintf(detail, sizeof detail, format, line, name);
    // The detail text is dropped first because zrdsxpStrCat appends, and failed lookups may have
    // left something in it.
    std::free(driver->error.detail);
    driver->error.detail = nullptr;
    zrdsxpStrCat(driver, kRtApplyDimension, &driver->error.detail, detail);
    XpLog("\t\t*E* %s", detail);
    return XpFail(driver, kMsgDirective, kRtApplyDimension);
  };
  for (SHORT i = 0; i < db->directives.dimension.count; ++i) {
    const auto *d = reinterpret_cast<DimDirEntry *>(db->directives.dimension.rows) + i;
    WORD node = 0;
    if (zrdsxpFindZRDimByName(driver, d->name, &node) == kXpDone)
      return fail("line %u: Duplicate ZR dimension name %s\n", d->line, d->name);
    std::vector<std::string> names;
    // Splits the TAB-separated dimension names. The first becomes the top of the new ZRDIM, the
    // others are linked to it as further dimensions. A missing or empty list leaves names empty,
    // which is reported below as a dimension that is not defined.
    for (const char *p = d->xpDims; p != nullptr && *p != '\0';) {
      const char *tab = std::strchr(p, '\t');
      names.emplace_back(p, tab != nullptr ? static_cast<size_t>(tab - p) : std::strlen(p));
      p = tab != nullptr ? tab + 1 : nullptr;
    }
    WORD top = 0;
    if (names.empty() || zrdsxpFindXpDimByName(driver, names[0].c_str(), &top) != kXpDone)
      return fail("line %u: Express dimension %s not defined\n", d->line, names.empty() ? "" : names[0].c_str());
    WORD zr = 0;
    // The link to the first dimension rolls up from the start, as the 0 shows; the links to the
    // further ones are made with 1 and do not, unless a drill path takes them in.
    if (zrdsxpNewZRDIM(driver, d->name, d->label, d->type == 2 ? kZrTime : kZrOrdinary, top, 0, &zr) != kXpDone)
      return kXpFailed;
    d = reinterpret_cast<DimDirEntry *>(db->directives.dimension.rows) + i;
    for (size_t k = 1; k < names.size(); ++k) {
      WORD other = 0;
      if (zrdsxpFindXpDimByName(driver, names[k].c_str(), &other) != kXpDone)
        return fail("line %u: Express dimension %s not defined\n", d->line, names[k].c_str());
      if (zrdsxpInsertRelEdge(driver, zr, other, d->name, 1) != kXpDone) return kXpFailed;
      XpDimNodeEntry *o = XpNode(db, other);
      // A dimension that belongs to another ZRDIM gets the link but keeps its owner. An unowned
      // one is claimed together with its descendants.
      if (o->zrDimNode == 0) {
        o->zrDimNode = zr;
        if (zrdsxpUpdateZRdimNodeIdx(driver, other, zr, 0) != kXpDone) return kXpFailed;
      }
    }
  }
  return kXpDone;
}

// Copies the values of the measure directives into the variable nodes. A name that is not in the
// database is an error here, unlike an excluded dimension in a relation. It has to run before
// zrdsxpLoadMeasures, which takes decimals, rollup and format from the nodes.
WORD zrdsxpApplyMeasureDirectives(XpDriver *driver) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  std::free(driver->error.detail);
  driver->error.detail = nullptr;
  for (SHORT i = 0; i < db->directives.measure.count; ++i) {
    const auto *m = reinterpret_cast<MeasureDirEntry *>(db->directives.measure.rows) + i;
    WORD index = 0;
    if (zrdsxpFindXpVarByName(driver, m->name, &index) != kXpDone) {
      char detail[160];
      std::snprintf(detail, sizeof detail,
                    "line %u: Measure directive for '%s' -- variable or formula name not found in database\n", m->line,
                    m->name);
      zrdsxpStrCat(driver, kRtApplyMeasure, &driver->error.detail, detail);
      XpLog("\t\t*E* %s", detail);
      return XpFail(driver, kMsgDirective, kRtApplyMeasure);
    }
    XpVarNodeEntry *v = XpVar(db, index);
    // The flags tell a value that was given from one that was not, so a directive can set 0
    // decimals, and what it leaves out stays as it was.
    if ((m->flags & kMeasDecimalsGiven) != 0) v->decimals = m->decimals;
    if ((m->flags & kMeasRollupGiven) != 0) v->rollup = m->rollup;
    if ((m->flags & kMeasFormatGiven) != 0 && m->format != nullptr) {
      // Several directives may name the same variable; the later one then replaces the text of the
      // earlier.
      std::free(v->format);
      if ((v->format = Copy(m->format)) == nullptr) return XpFail(driver, kMsgNoMemory, kRtApplyMeasure);
    }
    if (m->label != nullptr) {
      std::free(v->label);
      if ((v->label = Copy(m->label)) == nullptr) return XpFail(driver, kMsgNoMemory, kRtApplyMeasure);
    }
  }
  return kXpDone;
}

// ---- Drill paths ---------------------------------------------------------

WORD zrdsxpMarkDrillPath(XpDriver *driver, WORD node, WORD count, XpEdge *const *edges) {
  XpDimNodeEntry *n = XpNode(XpCurrentDatabase(driver), node);
  if (n == nullptr) return XpFail(driver, kMsgBadParameter, kRtMarkDrillPath);
  std::string line;
  for (WORD i = 0; i < count; ++i) {
    if (i > 0) line += " ==> ";
    line += edges[i]->name;
    // Switches rollup on for the edge and its twin, so both directions agree. Edges outside the
    // path keep their setting, and zrdsxpCalcDimCategoryCount counts them the other way.
    edges[i]->noRollup = 0;
    if (edges[i]->twin != nullptr) edges[i]->twin->noRollup = 0;
  }
  XpLog("\t\t  %16s : %s\n", n->name, line.c_str());
  return kXpDone;
}

// Without a directive the longest chain below the ZRDIM becomes its drill path. If nothing hangs
// below it, the depth is 0 and an empty path is logged.
WORD zrdsxpSetDefaultDrillPath(XpDriver *driver, WORD node) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  XpEdge *path[kMaxDepth] = {};
  XpEdge *best[kMaxDepth] = {};
  int bestDepth = 0;
  if (FindLongestPath(driver, db, node, 0, path, &bestDepth, best) != kXpDone) return kXpFailed;
  return zrdsxpMarkDrillPath(driver, node, static_cast<WORD>(bestDepth), best);
}

// The first directive with the name wins. kXpNotFound is the usual answer for a dimension without
// one and makes zrdsxpSetDrillPaths take the default path.
WORD zrdsxpFindDrillPathDirective(XpDriver *driver, const char *name, DrillDirEntry **directive) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (name == nullptr || directive == nullptr || db == nullptr)
    return XpFail(driver, kMsgBadParameter, kRtFindDrillPath);
  for (SHORT i = 0; i < db->directives.drillPath.count; ++i) {
    auto *d = reinterpret_cast<DrillDirEntry *>(db->directives.drillPath.rows) + i;
    if (strcasecmp(d->name, name) == 0) {
      *directive = d;
      return kXpDone;
    }
  }
  return kXpNotFound;
}

// Turns the names of a DrillPath directive into a chain of edges that starts at the ZRDIM. A name
// is tried as a relation first and then as a dimension. For TIME with YEAR and MONTH the edges are
// TIME -> YEAR and YEAR -> MONTH.
WORD zrdsxpSetDrillPath(XpDriver *driver, const DrillDirEntry *directive) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  char detail[200];
  auto invalid = [&](const std::string &text) {
    zrdsxpStrCat(driver, kRtSetDrillPath, &driver->error.detail, text.c_str());
    XpLog("\t\t*E* %s", text.c_str());
    return XpFail(driver, kMsgDirective, kRtSetDrillPath);
  };
  WORD zr = 0;
  if (zrdsxpFindZRDimByName(driver, directive->name, &zr) != kXpDone) {
    std::snprintf(detail, sizeof detail, "\tline %u: DrillPath directive: invalid Vorquay dimension name \"%s\"\n",
                  directive->line, directive->name);
    return invalid(detail);
  }
  std::vector<XpEdge *> edges;
  WORD current = zr;
  std::string previous = XpNode(db, zr)->name;
  std::vector<std::string> names;
  for (const char *p = directive->path; p != nullptr && *p != '\0';) {
    const char *tab = std::strchr(p, '\t');
    names.emplace_back(p, tab != nullptr ? static_cast<size_t>(tab - p) : std::strlen(p));
    p = tab != nullptr ? tab + 1 : nullptr;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const char *name = names[i].c_str();
    XpEdge *relation = nullptr;
    if (zrdsxpFindXpRelByName(driver, name, &relation) == kXpDone) {
      // A path that opens with a relation does not name the relation's parent, so the link from
      // the ZRDIM to that parent is added here. The parent is read from the twin, whose target it
      // is. There must be exactly one such link, otherwise the start of the path would be unclear.
      if (i == 0) {
        XpEdge *link = nullptr;
        int links = 0;
        XpDimNodeEntry *parentOfRelation = XpNode(db, relation->twin != nullptr ? relation->twin->adjacent : 0);
        for (XpEdge *e = XpNode(db, zr)->firstEdge; e != nullptr; e = e->next)
          if (Kind(e) == kEdgeZrToXp && !Reverse(e) && XpNode(db, e->adjacent) == parentOfRelation) {
            link = e;
            ++links;
          }
        if (links != 1) return XpFail(driver, kMsgInternal, kRtSetDrillPath);
        edges.push_back(link);
      }
      edges.push_back(relation);
      continue;
    }
    WORD dim = 0;
    if (zrdsxpFindXpDimByName(driver, name, &dim) != kXpDone) {
      std::snprintf(detail, sizeof detail,
                    "\tline %u: DrillPath directive: invalid or excluded Express dimension name \"%s\"\n",
                    directive->line, name);
      return invalid(detail);
    }
    std::vector<XpEdge *> found;
    // Looks from the named dimension upwards for edges that lead to the current node. The path
    // needs the forward direction, so the twin is kept. None means the two are not parent and
    // child; more than one means a dimension name cannot tell the relations apart, and the
    // directive fails.
    for (XpEdge *e = XpNode(db, dim)->firstEdge; e != nullptr; e = e->next) {
      const DWORD k = Kind(e);
      if (Reverse(e) && (k == kEdgeZrToXp || k == kEdgeRelation) && e->adjacent == current) found.push_back(e->twin);
    }
    if (found.empty()) {
      std::snprintf(detail, sizeof detail, "\tline %u: DrillPath directive: \"%s\" is not a parent of \"%s\"\n",
                    directive->line, previous.c_str(), name);
      return invalid(detail);
    }
    if (found.size() > 1) {
      XpLogLine("\t\tSetDrillPath: ambiguous directive - multiple relationships exist between dimensions");
      return XpFail(driver, kMsgInternal, kRtSetDrillPath);
    }
    edges.push_back(found[0]);
    current = dim;
    previous = name;
  }
  if (edges.size() > kMaxDepth) return XpFail(driver, kMsgTooManyLevels, kRtSetDrillPath);
  return zrdsxpMarkDrillPath(driver, zr, static_cast<WORD>(edges.size()), edges.data());
}

WORD zrdsxpSetDrillPaths(XpDriver *driver) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  XpLogLine("\n\t\tSetting Drill Paths");
  // The list is taken before paths are set. At this point the measure dimension does not exist
  // yet, so it gets no drill path.
  std::vector<WORD> zrdims;
  for (XpEdge *e = XpNode(db, 0)->firstEdge; e != nullptr; e = e->next)
    if (Kind(e) == kEdgeFromRoot) zrdims.push_back(e->adjacent);
  for (WORD zr : zrdims) {
    DrillDirEntry *d = nullptr;
    const WORD f = zrdsxpFindDrillPathDirective(driver, XpNode(db, zr)->name, &d);
    if (f == kXpFailed) return kXpFailed;
    const WORD r = f == kXpDone ? zrdsxpSetDrillPath(driver, d) : zrdsxpSetDefaultDrillPath(driver, zr);
    if (r != kXpDone) return kXpFailed;
  }
  return kXpDone;
}

// ---- Dumps ---------------------------------------------------------------

WORD zrdsxpDumpXpDimNodeTable(XpDriver *driver) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  // A database or log that is missing is not an error for this dump or the two that follow; they
  // answer kXpDone, and the load goes on.
  if (db == nullptr || !DumpLog()) return kXpDone;
  XpLog("\n       XpDimNodeTable contents:\n");
  XpLog("       %-6s%-7s%-18s%-6s%-12s%-8s%-12s\n", "Index", "Type", "Name", "Node#", "Datatype", "XV Id", "Flags");
  for (WORD i = 0; i < NodeCount(db); ++i) {
    const XpDimNodeEntry *n = XpNode(db, i);
    XpLog("       %4u  %-7s%-18s%4u  %-12s%-8s%s%s%s%s\n", i, TypeWord(n->type), n->name, n->zrDimNode,
          DataTypeWord(n->dataType), n->idcode != nullptr ? n->idcode : "",
          (n->flags & kNodeMeasurable) ? "Measurable " : "", (n->flags & kNodeReflexive) ? "Reflexive " : "",
          ZrTypeWord(ZrType(n)), MetaWord((n->flags & kMetaMask) >> kMetaShift));
  }
  XpLog("\n");
  return kXpDone;
}

WORD zrdsxpDumpXpVarNodeTable(XpDriver *driver) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (db == nullptr || !DumpLog()) return kXpDone;
  XpLog("\n       XpVarNodeTable contents:\n");
  XpLog("       %-6s%-18s%-6s%-12s%-10s%-4s%-10s\n", "Index", "Name", "ZRDIM", "Measurable?", "Datatype", "Dec",
        "Format");
  // Starts at 1 because row 0 holds no variable and has no name to print.
  for (SHORT i = 1; i < db->varNodes.count; ++i) {
    const XpVarNodeEntry *v = XpVar(db, static_cast<WORD>(i));
    XpLog("       %4u  %-18s%4u  %6s%6s%-10s%2u  %-10s\n", static_cast<unsigned>(i), v->name, v->measureZrDim,
          v->measurable ? "Y" : "N", "", VarTypeWord(v->dataType), v->decimals, v->format != nullptr ? v->format : "");
  }
  XpLog("\n");
  return kXpDone;
}

// A relation between two dimensions appears twice, as "-> " under the parent and as "<- " under
// the child. ROOT's edges and self-relations have no twin and appear once.
WORD zrdsxpDumpXpDimEdges(XpDriver *driver) {
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (db == nullptr || !DumpLog()) return kXpDone;
  XpLog("\n       XpDim edges:\n");
  XpLog("       %-6s%-7s%-18s%-8s %-18s%-6s%-12s\n", "Index", "Type", "Name", "AdjNode#", "Edge Name", "Type",
        "Flags");
  for (WORD i = 0; i < NodeCount(db); ++i) {
    const XpDimNodeEntry *n = XpNode(db, i);
    XpLog("       %4u  %-7s%-18s\n", i, TypeWord(n->type), n->name);
    for (const XpEdge *e = n->firstEdge; e != nullptr; e = e->next)
      XpLog("       %5s  %9s%-18s%4u  %-18s%s%s%s\n", "", Reverse(e) ? "<- " : "-> ", XpNode(db, e->adjacent)->name,
            e->adjacent, e->name, EdgeKindWord(Kind(e)), e->noRollup ? "NoRollup " : "",
            Reflexive(e) ? "Reflexive " : "");
  }
  XpLog("\n");
  return kXpDone;
}

// ---- Loading and unloading -----------------------------------------------------

WORD zrdsxpLoadMetadata(XpDriver *driver) {
  // Builds the model in a fixed order: directives, dimensions, relations, time levels, declared
  // ZRDIMs, variables, five passes over the graph, drill paths, the measure dimension and finally
  // the tables. The steps depend on each other through the node flags and numbers, so they cannot
  // be moved freely. A step that fails ends the load at once and leaves what was built for
  // zrdsxpFreeDbEntry.
  XpLogLine("\tLoadMetadata ...");
  DatabaseEntry *db = XpCurrentDatabase(driver);
  auto fail = [&]() {
    XpLogLine("\t*E* LoadMetadata failed");
    return kXpFailed;
  };
  if (db == nullptr) {
    zrdsxpSetXpError(driver, kMsgInternal, kRtLoadMetadata);
    return fail();
  }
  char *output = nullptr;
  if (zrdsxpDoCommand(driver, XpCurrentServer(driver), "oknullstatus = yes", nullptr, &output) != kXpDone)
    return fail();
  std::free(output);
  // Needed first, since the directives decide which catalog objects the loaders below leave out.
  if (zrdsxpLoadDirectives(driver, &db->directives, XpGlobals().directives, db->name) != kXpDone) return fail();
  if (zrdsxpLoadDimensions(driver) != kXpDone || zrdsxpLoadRelations(driver) != kXpDone) return fail();

  // Time levels related by period.
  static const char *const kLevels[] = {"YEAR", "QUARTER", "MONTH", "WEEK", "DAY"};
  WORD level[5] = {};
  bool has[5] = {};
  for (int i = 0; i < 5; ++i) {
    const WORD f = zrdsxpFindXpDimByName(driver, kLevels[i], &level[i]);
    if (f == kXpFailed) return fail();
    has[i] = f == kXpDone;
  }
  // The coarsest level present, as the levels are listed from YEAR down to DAY. With just QUARTER
  // and MONTH it is 1; -1 means no time level, and then no time dimension is made here.
  int top = -1;
  for (int i = 0; i < 5 && top < 0; ++i)
    if (has[i]) top = i;
  // Indexes into kLevels: YEAR-QUARTER, QUARTER-MONTH, MONTH-DAY, YEAR-WEEK and YEAR-MONTH. The
  // last joins YEAR to MONTH when QUARTER is missing. With QUARTER present both routes exist, and
  // the default drill path prefers the longer one over QUARTER.
  static const int kPairs[][2] = {{0, 1}, {1, 2}, {2, 4}, {0, 3}, {0, 2}};
  for (const auto &p : kPairs) {
    if (!has[p[0]] || !has[p[1]]) continue;
    // The name, such as "YEAR.QUARTER", is filed like that of a catalog relation, so a DrillPath
    // directive can use it.
    const std::string name = std::string(kLevels[p[0]]) + "." + kLevels[p[1]];
    if (zrdsxpInsertRelEdge(driver, level[p[0]], level[p[1]], name.c_str(), 1) != kXpDone) return fail();
  }
  if (zrdsxpApplyDimensionDirectives(driver) != kXpDone) return fail();
  if (top >= 0) {
    const char *time = XpStringText(kStrTime);
    if (time == nullptr || std::strlen(time) > 17) {
      zrdsxpSetXpError(driver, kMsgInternal, kRtLoadMetadata);
      return fail();
    }
    WORD zr = 0;
    // The top level goes below the new dimension, and the finer levels are claimed through the
    // edges made above.
    if (zrdsxpNewZRDIM(driver, time, nullptr, kZrTime, level[top], 1, &zr) != kXpDone) return fail();
  }
  if (zrdsxpLoadVariables(driver) != kXpDone) return fail();

  XpLogLine("\n\t\tTransform dimension graph:");
  XpLogLine("\t\t  pass 1:");
  // Spreads measurability upwards from the dimensions of measurable variables. If SALES is
  // dimensioned by CITY, then CITY is marked already and its parent REGION becomes measurable
  // here.
  for (WORD i = 0; i < NodeCount(db); ++i) {
    XpDimNodeEntry *n = XpNode(db, i);
    if (n->type != kNodeXpDim) continue;
    if (n->dataType == kDimConjoint) n->flags &= ~kNodeMeasurable;
    if ((n->flags & kNodeMeasurable) == 0) continue;
    XpLog("\t\t\tXPDIM %s is already measurable\n", n->name);
    if (zrdsxpPropagateIsMeasurableFlag(driver, i, 1) != kXpDone) return fail();
  }
  XpLogLine("\t\t  pass 2:");
  // Gives a measurable dimension without a parent a ZRDIM of the same name, which also claims the
  // dimensions below it. Links from a ZRDIM count as parents, so dimensions linked by a directive
  // are passed over. Nodes added during the loop are ZRDIMs and are skipped when it reaches them.
  for (WORD i = 0; i < NodeCount(db); ++i) {
    XpDimNodeEntry *n = XpNode(db, i);
    if (n->type != kNodeXpDim || (n->flags & kNodeMeasurable) == 0 || n->parentEdges != 0) continue;
    if (n->zrDimNode != 0) {
      XpLog("\t\t\t%s is already ZRDIM %u\n", n->name, n->zrDimNode);
      continue;
    }
    // Copied first, because creating the ZRDIM may move the rows that n points into.
    const std::string name = n->name;
    WORD zr = 0;
    if (zrdsxpNewZRDIM(driver, name.c_str(), nullptr, kZrOrdinary, i, 1, &zr) != kXpDone) return fail();
    XpLog("\t\t\t%s is now ZRDIM %u\n", name.c_str(), zr);
  }
  XpLogLine("\t\t  pass 3:");
  // Works from the measurable leaves upwards and gives ancestors that have no number that of the
  // leaf. A leaf must have been claimed by now; a 0 here is an internal error that ends the load.
  for (WORD i = 0; i < NodeCount(db); ++i) {
    XpDimNodeEntry *n = XpNode(db, i);
    if (n->type != kNodeXpDim || (n->flags & kNodeMeasurable) == 0 || n->childEdges != 0) continue;
    if (n->zrDimNode == 0) {
      zrdsxpSetXpError(driver, kMsgInternal, kRtLoadMetadata);
      return fail();
    }
    const WORD zr = n->zrDimNode;
    if (zrdsxpUpdateZRdimNodeIdx(driver, i, zr, 1) != kXpDone) return fail();
    XpLog("\t\t\tupdating zrDimNodeIdx of the ancestors of XPDIM %s to %u\n", XpNode(db, i)->name, zr);
  }
  XpLogLine("\t\t  pass 4:");
  // Connects measurable dimensions that have a number but no parent to their ZRDIM. Without such a
  // link the path search and the category count, which start at the ZRDIM, would not reach them.
  for (WORD i = 0; i < NodeCount(db); ++i) {
    XpDimNodeEntry *n = XpNode(db, i);
    if (n->type != kNodeXpDim || (n->flags & kNodeMeasurable) == 0 || n->parentEdges != 0) continue;
    if (n->zrDimNode == 0) {
      zrdsxpSetXpError(driver, kMsgInternal, kRtLoadMetadata);
      return fail();
    }
    if (HasKindOneEdge(n)) continue;
    const WORD zr = n->zrDimNode;
    const std::string name = n->name;
    if (zrdsxpInsertRelEdge(driver, zr, i, name.c_str(), 1) != kXpDone) return fail();
    XpLog("\t\t\tconnecting XPDIM %s to ZRDIM %u\n", name.c_str(), zr);
  }
  XpLogLine("\t\t  pass 5:");
  // Handles measurable dimensions with a relation to themselves. The topmost of them gets a direct
  // link to the ZRDIM; one with a reflexive ancestor is left where it is, as is one that already
  // has a link.
  for (WORD i = 0; i < NodeCount(db); ++i) {
    XpDimNodeEntry *n = XpNode(db, i);
    // Both bits have to be set, so the test compares with the mask and not with 0.
    const DWORD both = kNodeReflexive | kNodeMeasurable;
    if (n->type != kNodeXpDim || (n->flags & both) != both) continue;
    if (n->zrDimNode == 0) {
      zrdsxpSetXpError(driver, kMsgInternal, kRtLoadMetadata);
      return fail();
    }
    const WORD r = zrdsxpHasReflexiveAncestor(driver, i);
    if (r == kXpFailed) {
      XpLogLine("\t\t*E* Failure while searching for reflexive ancestors");
      return fail();
    }
    n = XpNode(db, i);
    if (r != kXpNotFound || HasKindOneEdge(n)) continue;
    const WORD zr = n->zrDimNode;
    const std::string name = n->name;
    if (zrdsxpInsertRelEdge(driver, zr, i, name.c_str(), 1) != kXpDone) return fail();
    XpLog("\t\t\tconnecting reflexive XPDIM %s to ZRDIM %u\n", name.c_str(), zr);
  }
  // After the passes, because the links they add are the first edges of the paths, and before the
  // tables, because the category counts depend on the paths.
  if (zrdsxpSetDrillPaths(driver) != kXpDone) return fail();

  const char *all = XpStringText(kStrMeasureDimension);
  const char *measures = XpStringText(kStrMeasuresLabel);
  if (all == nullptr || measures == nullptr || all[0] == '\0' || std::strlen(all) > 17 || std::strlen(measures) > 33) {
    zrdsxpSetXpError(driver, kMsgInternal, kRtLoadMetadata);
    return fail();
  }
  WORD measureNode = 0;
  // No XPDIM lies below the measure dimension, hence the 0. Creating it after the drill paths
  // keeps it out of their search.
  if (zrdsxpNewZRDIM(driver, all, measures, kZrMeasure, 0, 0, &measureNode) != kXpDone) return fail();
  XpLog("\n       ZRDIM %u is now the Measure dimension\n", measureNode);
  zrdsxpDumpXpDimNodeTable(driver);
  zrdsxpDumpXpDimEdges(driver);

  // The dimension table: time first, then the others in ROOT's order, the
  // measure dimension last.
  std::vector<WORD> order;
  for (XpEdge *e = XpNode(db, 0)->firstEdge; e != nullptr; e = e->next)
    if (Kind(e) == kEdgeFromRoot && e->adjacent != db->timeZrDim && e->adjacent != db->measureZrDim)
      order.push_back(e->adjacent);
  if (db->timeZrDim != 0) order.insert(order.begin(), db->timeZrDim);
  order.push_back(db->measureZrDim);
  // Dimension ids have to stay below the first measure id, so the number of rows is limited to the
  // gap between the two.
  if (order.size() > kFirstMeasureId - kFirstDimensionId) {
    zrdsxpSetXpError(driver, kMsgInternal, kRtLoadMetadata);
    return fail();
  }
  db->header.dimensionCount = static_cast<WORD>(order.size());
  if (zrdsxpNewTable(driver, &db->dimensions, static_cast<SHORT>(order.size()), sizeof(DimensionEntry), 0,
                     zrdsxpFreeDimensionEntry) != kXpDone)
    return fail();
  for (WORD zr : order) {
    auto *row = reinterpret_cast<DimensionEntry *>(db->dimensions.rows) + db->dimensions.count;
    ++db->dimensions.count;
    *row = DimensionEntry{};
    // After a reset the counter stands at 1, so the first row gets id 2. As time comes first in
    // the order, it has the lowest id when there is one.
    row->dimension.id = ++db->lastDimensionId;
    if (zr == db->measureZrDim) {
      row->dimension.status = 0x50002;
      db->header.measuresDimensionId = row->dimension.id;
      // The measure row gets its root category later from zrdsxpLoadMeasures, and its category
      // count after that.
      continue;
    }
    row->dimension.status = zr == db->timeZrDim ? 0x50001 : 0;
    if (zr != db->timeZrDim) row->node = zr;
    const DWORD dimensionId = row->dimension.id;
    DWORD root = 0;
    if (zrdsxpNewCategory(driver, dimensionId, kCatRoot, zr, 0, nullptr, &root) != kXpDone) return fail();
    // The row is looked up again after the category was created, not taken from the earlier
    // pointer.
    row = reinterpret_cast<DimensionEntry *>(db->dimensions.rows) + (db->dimensions.count - 1);
    row->dimension.rootCategoryId = root;
    row->dimension.categoryCount = zrdsxpCalcDimCategoryCount(driver, zr);
    db->header.categoryCount += row->dimension.categoryCount;
  }
  // The order above puts the measure dimension last, so the last row is its row.
  auto *measureRow = reinterpret_cast<DimensionEntry *>(db->dimensions.rows) + (db->dimensions.count - 1);
  if (zrdsxpApplyMeasureDirectives(driver) != kXpDone || zrdsxpLoadMeasures(driver, measureRow) != kXpDone)
    return fail();
  zrdsxpDumpXpVarNodeTable(driver);
  measureRow->dimension.categoryCount = db->header.measureCount;
  // The 1 stands for the root category of the measure dimension: 12 measures add 13.
  db->header.categoryCount += static_cast<DWORD>(db->header.measureCount) + 1;
  zrdsxpFreeModelDirectives(&db->directives);
  // Set after the last step that can fail, so a load that broke off does not mark the database as
  // loaded.
  db->loaded = TRUE;
  XpLogLine("\t... LoadMetadata succeeded");
  return kXpDone;
}

// Empties the database of the current connection but keeps its entry, with name and connection
// count, so it can be loaded again.
WORD zrdsxpUnloadMetadata(XpDriver *driver) {
  if (driver == nullptr || driver->current == nullptr ||
      zrdsxpFreeDbEntry(driver, driver->current->databaseIndex) != kXpDone) {
    XpLogLine("\t*E* UnloadMetadata failed");
    return driver == nullptr ? WORD{kXpFailed} : XpFail(driver, kMsgInternal, kRtUnloadMetadata);
  }
  XpLogLine("\tUnloadMetadata succeeded");
  return kXpDone;
}

// Returns a database entry to its state before loading. Tables, caches and directives are
// released, then the record is cleared and the few values that outlive the metadata are put back.
WORD zrdsxpFreeDbEntry(XpDriver *driver, WORD index) {
  DatabaseEntry *db = XpDatabase(driver, index);
  if (db == nullptr) return driver == nullptr ? WORD{kXpFailed} : XpFail(driver, kMsgBadParameter, kRtFreeDbEntry);
  zrdsxpFreeTable(&db->dimNodes);
  zrdsxpFreeTable(&db->varNodes);
  zrdsxpFreeTable(&db->dimensions);
  zrdsxpFreeTable(&db->measures);
  // The statistics are taken from the caches, so this has to come before they are freed.
  if (XpGlobals().logPath != nullptr) {
    XpLogReopen();
    XpCacheLogStatistics("\n\tCategory Id Cache statistics:\n", db->categoryIds);
    XpCacheLogStatistics("\n\tCategory Record Cache statistics:\n", db->categoryRecords);
    XpCacheLogStatistics("\n\tObject Name Cache statistics :\n", db->objectNames);
  }
  XpCacheFree(db->categoryIds);
  XpCacheFree(db->categoryRecords);
  XpCacheFree(db->objectNames);
  zrdsxpFreeDirectives(&db->directives);
  // Saved because the record is overwritten next. The name pointer moves across unchanged and is
  // not freed here.
  char *name = db->name;
  const WORD server = db->serverIndex;
  const SHORT connections = db->connectionCount;
  *db = DatabaseEntry{};
  db->name = name;
  db->serverIndex = server;
  db->connectionCount = connections;
  db->header.marker = 1;
  db->header.markerSize = 32;
  // The counters hold the last id given out and are raised before use, so the next ids are 2 for
  // dimensions and 256 for measures.
  db->lastDimensionId = 1;
  db->lastMeasureId = 255;
  db->lastCategoryId = 511;
  return kXpDone;
}

}  // namespace xp
