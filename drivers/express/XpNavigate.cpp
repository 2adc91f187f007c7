/*
 * Answers which categories lie above and below a category by walking the edges of its node in the
 * model graph and turning them into Express limit and fetch commands. Values that come back pass
 * through CategoryFor, which finds or makes a category for each, so categories come into being as
 * the client moves about. Results are cached on the CategoryRec: counts and lists, with the known
 * bits in its flags telling which can be reused. The entry points ending in P select the
 * connection first, since the current database depends on it, and then work from the caches or
 * call the count, fetch and load routines.
 */
#include "XpNavigate.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "XpCommand.h"
#include "XpConnect.h"
#include "XpError.h"
#include "XpLog.h"
#include "XpParse.h"
#include "XpQuery.h"
#include "XpSnapi.h"
#include "XpStrings.h"

namespace xp {
namespace {

// Routine numbers handed to XpFail, so that a recorded error tells which step it came from.
enum : WORD {
  kRtCalcCounts = 70,
  kRtFetchChildren = 71,
  kRtFetchStepChildren = 72,
  kRtFetchParents = 73,
  kRtFetchStepParents = 74,
  kRtLoadCategories = 98,
};

// Returns kXpFailed so that a caller can log and leave in one statement. It records no error
// itself; that has to be done before the call.
WORD FailureLine(const char *operation) {
  XpLog("\t\t*E* %s failure\n", operation);
  return kXpFailed;
}

// A category code in its parts.
struct Code {
  std::string prefix, dimension, value;
  // An absent part and an empty part both end up as an empty string, so these flags keep the
  // difference.
  bool hasPrefix = false, hasValue = false;
};

// Copies the parts the parser allocated into strings and frees them, so callers own nothing. In a
// pseudo code such as GEO^CITY:EAST the prefix is GEO, the dimension CITY and the value EAST; an
// ordinary code such as CITY:Boston has no prefix.
WORD Split(XpDriver *driver, WORD routine, const char *text, Code *code) {
  char *prefix = nullptr, *dimension = nullptr, *value = nullptr;
  if (zrdsxpParseCategoryCode(driver, routine, text, &prefix, &dimension, &value) != kXpDone) return kXpFailed;
  code->hasPrefix = prefix != nullptr;
  code->hasValue = value != nullptr;
  code->prefix = prefix != nullptr ? prefix : "";
  code->dimension = dimension != nullptr ? dimension : "";
  code->value = value != nullptr ? value : "";
  std::free(prefix);
  std::free(dimension);
  std::free(value);
  return kXpDone;
}

// The kind sits in the low three bits and the other flags above them: flags of 10 are kind 2 (a
// relation) plus the reverse bit 8.
WORD Kind(const XpEdge *e) { return static_cast<WORD>(e->flags & kEdgeKindMask); }
// A reverse edge leads from a node up to its parent, a forward edge down to a child. The fetches
// below choose their direction by this bit alone.
bool Reverse(const XpEdge *e) { return (e->flags & kEdgeReverse) != 0; }
bool ReflexiveEdge(const XpEdge *e) { return (e->flags & kEdgeReflexive) != 0; }
bool ReflexiveNode(const XpDimNodeEntry *n) { return n != nullptr && (n->flags & kNodeReflexive) != 0; }
bool Pseudo(const CategoryRec *r) { return (r->flags & kCatPseudo) != 0; }
// Only these two kinds lead to relatives of a category; edges from the model root and edges to
// variables are passed over.
bool KindOneOrTwo(const XpEdge *e) { return Kind(e) == kEdgeZrToXp || Kind(e) == kEdgeRelation; }

// The one reflexive relation of an Express dimension.
WORD ReflexiveRelation(XpDriver *driver, WORD routine, const XpDimNodeEntry *node, const char **name) {
  // Counts all reflexive edges instead of stopping at the first, because the commands built from
  // the name make sense only when the relation is unambiguous. The name handed back points into
  // the edge and belongs to the model.
  int found = 0;
  for (const XpEdge *e = node->firstEdge; e != nullptr; e = e->next)
    if (ReflexiveEdge(e)) {
      *name = e->name;
      ++found;
    }
  if (found != 1) {
    XpLog("\t\t*E* %d reflexive edges found for %s, exactly 1 expected.\n", found, node->name);
    return XpFail(driver, kMsgInternal, routine);
  }
  return kXpDone;
}

// Runs a fetch that answers one data block and hands every non-empty text
// value of field 1 along edge 1 to `add`.
WORD FetchValues(XpDriver *driver, WORD routine, const char *name, const std::string &command,
                 const std::function<WORD(const char *)> &add) {
  return zrdsxpFetchOneBlock(driver, routine, command.c_str(), false, [&](WORD block) -> WORD {
    const auto &sn = XpSnapi();
    WORD status = kXpDone;
    // A block without edges holds one value.
    const int32_t n = sn.SnDataNumEdges(block) == 0 ? 1 : sn.SnDataEdgeNumValues(block, 1);
    const int32_t width = sn.SnDataFieldLengthAny(block, 1);
    // Negative answers from either call above are treated as an SNAPI error, as is a width above
    // 65535. The status set here keeps the loop below from starting.
    if (n < 0 || width < 0 || width > 0xFFFF) {
      XpLog("\t*E* %s: ZRDSXP_SNAPI_ERR: invalid edge index or hData\n", name);
      status = XpFail(driver, kMsgSnapiError, routine);
    }
    // This line runs even when the check above failed, so a negative width is taken as 0 before
    // the cast. The extra byte is for the terminator: a width of 8 gives 9 bytes, the size passed
    // to SnDataFieldString.
    std::string buffer(static_cast<size_t>(width < 0 ? 0 : width) + 1, '\0');
    for (int32_t i = 0; status == kXpDone && i < n; ++i) {
      // The block already stands on its first value, so it is advanced only from the second round
      // on.
      if (i > 0) {
        const int32_t r = sn.SnDataNext(block, 0);
        // Running out of cells early is not an error; the values handed over so far stand.
        if (r == SNAPI_ENDOFCELLS) break;
        if (r != SNAPI_OK) {
          // The SNAPI result is put in the error record before XpFail is called with the message
          // that refers to it.
          driver->error.snResult = static_cast<DWORD>(r);
          status = XpFail(driver, kMsgSnResult, routine);
          break;
        }
      }
      if (!sn.SnDataFieldHasValue(block, 1)) continue;
      // Clears the buffer at its full length, so that no tail of a longer earlier value can show
      // through.
      buffer.assign(buffer.size(), '\0');
      const int32_t r = sn.SnDataFieldString(block, 1, buffer.data(), width + 1);
      if (r != SNAPI_OK) {
        driver->error.snResult = static_cast<DWORD>(r);
        status = XpFail(driver, kMsgSnResult, routine);
        break;
      }
      // Empty texts make no category. A failing handler ends the loop through the status test in
      // its header.
      if (buffer[0] != '\0') status = add(buffer.c_str());
    }
    return status;
  });
}

// A count fetched with DoFetchLong; a failure is 903 under the routine.
WORD FetchCount(XpDriver *driver, WORD routine, const std::string &command, WORD *add) {
  // Starts as failed, so the fetch counts as good only if it says so itself.
  WORD status = kXpFailed;
  const LONG n = zrdsxpDoFetchLong(driver, command.c_str(), &status);
  // The number is added to the caller's total, not stored over it, because a node may have several
  // edges of the same sort: 12 values on one and 5 on the next give 17. Callers therefore start
  // from 0.
  if (status != kXpDone || n < 0) return XpFail(driver, kMsgSnapiError, routine);
  *add = static_cast<WORD>(*add + static_cast<WORD>(n));
  return kXpDone;
}

// The id of the category of a value (or pseudo code), made when new.
WORD CategoryFor(XpDriver *driver, DatabaseEntry *db, DWORD dimensionId, WORD node, DWORD creation,
                 const std::string &value, DWORD *id) {
  const XpDimNodeEntry *n = XpNode(db, node);
  if (n == nullptr) return XpFail(driver, kMsgInternal, kRtFetchChildren);
  // A pseudo value is already a complete code and is used as it stands; a plain value gets its
  // node's name in front, so Boston on node CITY becomes CITY:Boston.
  const std::string code = (creation & kCreatePseudo) != 0 ? value : std::string(n->name) + ":" + value;
  // Looking the code up first keeps one category per code. For a code already known, the creation
  // flags have no effect.
  if (XpFindCategoryId(db, code.c_str(), id) == kXpDone) return kXpDone;
  *id = 0;
  return zrdsxpNewCategory(driver, dimensionId, kCatValue, node, creation, value.c_str(), id);
}

// A fetch's value handler: each value becomes (or finds) a category of the
// node in the record's dimension, logged and appended to the list.
std::function<WORD(const char *)> Collect(XpDriver *driver, DatabaseEntry *db, const CategoryRec *record, WORD node,
                                          DWORD creation, std::vector<DWORD> &list) {
  // The list is captured by reference and the rest by value, so the list must outlive the fetch
  // that uses this handler.
  return [=, &list](const char *value) -> WORD {
    DWORD id = 0;
    if (CategoryFor(driver, db, record->category.dimensionId, node, creation, value, &id) != kXpDone)
      return kXpFailed;
    // The node needs no null check here, since CategoryFor has already failed if it is missing.
    XpLog("\t\t #%u: %s:%s\n", id, XpNode(db, node)->name, value);
    list.push_back(id);
    return kXpDone;
  };
}

// Hands a list to the caller: the first ids within `size`, the full number
// added to the count, a 0 after them when there is room.
void GiveIds(const std::vector<DWORD> &list, DWORD *ids, WORD size, WORD *count) {
  // With a size of 3, a list of 5 fills all three places without a closing 0 and adds 5 to the
  // count, which tells the caller that its array was too short. A list of 2 gives two ids, a 0 and
  // a count of 2. The count must be set to 0 beforehand.
  size_t i = 0;
  for (; i < list.size() && i < size; ++i) ids[i] = list[i];
  if (list.size() < size) ids[list.size()] = 0;
  *count = static_cast<WORD>(*count + list.size());
}

// Keeps a fetched list on the record, sized by everything fetched.
WORD Store(XpDriver *driver, WORD routine, DWORD **slot, const std::vector<DWORD> &list) {
  // A list is stored once. A filled slot means the caller missed the cached list, and overwriting
  // it would lose the old allocation.
  if (*slot != nullptr) return XpFail(driver, kMsgInternal, routine);
  // The extra zeroed element is the end mark that Relatives reads up to: 3 ids take 4 elements. It
  // also makes the pointer non-null for an empty list, so that "fetched, none found" differs from
  // "not fetched yet".
  auto *copy = static_cast<DWORD *>(std::calloc(list.size() + 1, sizeof(DWORD)));
  if (copy == nullptr) return XpFail(driver, kMsgNoMemory, routine);
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (!list.empty()) std::memcpy(copy, list.data(), list.size() * sizeof(DWORD));
  *slot = copy;
  return kXpDone;
}

WORD Args(XpDriver *driver, WORD routine, const CategoryRec *record, const DWORD *ids, WORD size, const WORD *count) {
  // Without a driver there is nowhere to record an error, so this case fails silently.
  if (driver == nullptr) return kXpFailed;
  if (record == nullptr || ids == nullptr || size == 0 || count == nullptr)
    return XpFail(driver, kMsgBadParameter, routine);
  return kXpDone;
}

// The root category id of a dimension.
WORD RootOf(XpDriver *driver, DWORD dimensionId, DWORD *id) {
  DimensionEntry *row = nullptr;
  if (zrdsxpGetDimensionRec(driver, dimensionId, &row) != kXpDone) return kXpFailed;
  *id = row->dimension.rootCategoryId;
  return kXpDone;
}

// The value of a code quoted as an Express text literal.
std::string Q(const std::string &value) { return XpQuoted(value.c_str()); }

// The dimension whose root category stands on a ZRDIM node, 0 when none.
DWORD DimensionOfZrDim(XpDriver *driver, DatabaseEntry *db, WORD zrDim) {
  // A dimension row holds only the id of its root category, so each root's record is looked up to
  // learn which node it stands on. Rows whose root cannot be found are passed over.
  for (SHORT i = 0; i < db->dimensions.count; ++i) {
    const auto *row = reinterpret_cast<const DimensionEntry *>(db->dimensions.rows) + i;
    CategoryRec *root = nullptr;
    if (zrdsxpGetXpCategory(driver, row->dimension.rootCategoryId, &root) == kXpDone && root->node == zrDim)
      return row->dimension.id;
  }
  return 0;
}

// Turns a missing code into an empty text, which both the log format and the code parser can take.
const char *Name(const CategoryRec *r) { return r->code != nullptr ? r->code : ""; }

}  // namespace

// Works out the four counts without making any category: Express is asked how many values a limit
// gives, or an edge counts as one by itself. Direction and noRollup of the edge decide which count
// it goes to.
WORD zrdsxpCalcCategoryCounts(XpDriver *driver, CategoryRec *record) {
  if (driver == nullptr) return kXpFailed;
  if (record == nullptr) return XpFail(driver, kMsgBadParameter, kRtCalcCounts);
  if (record->kind == 1) return kXpDone;
  // All four bits are required. A record with only its children known, flags 1, is counted again
  // in full.
  if ((record->flags & kCatCountsKnown) == kCatCountsKnown) {
    XpLog("\t\t\t*I* already known\n");
    return kXpDone;
  }
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (db == nullptr) return XpFail(driver, kMsgInternal, kRtCalcCounts);
  ZRDS_CATEGORY &c = record->category;
  WORD children = 0, step = 0, parents = 0, stepParents = 0;
  // The children of the measure root are the rows of the measure table, so Express is not asked.
  if (record->kind == kCatRoot && record->node == db->measureZrDim) {
    children = static_cast<WORD>(db->measures.count);
  } else if (record->kind == kCatMeasure) {
    // A measure has one parent, the root of the measure dimension.
    parents = 1;
  } else {
    Code code;
    if (Split(driver, kRtCalcCounts, Name(record), &code) != kXpDone) return kXpFailed;
    XpLog("\t\t-- CalcCategoryCounts #%u \"%s\":\n", c.id, Name(record));
    const XpDimNodeEntry *own = XpNode(db, record->node);
    if (own == nullptr) return XpFail(driver, kMsgInternal, kRtCalcCounts);
    const std::string value = Q(code.value);
    if (Pseudo(record)) {
      // For A^B:v this counts the values of B related to value v of A. The limit gives them as
      // text with one value per line, numlines counts the lines, and nafill turns an NA result
      // into 0.
      if (FetchCount(driver, kRtCalcCounts,
                     "fetch nafill(numlines(limit(" + code.dimension + " to " + code.prefix + " " + value + ")),'0')",
                     &step) != kXpDone)
        return kXpFailed;
      // The one step parent is the value A:v that the pseudo-category groups under.
      stepParents = 1;
    } else {
      for (const XpEdge *e = own->firstEdge; e != nullptr; e = e->next) {
        if (!KindOneOrTwo(e)) continue;
        const XpDimNodeEntry *other = XpNode(db, e->adjacent);
        if (other == nullptr) return XpFail(driver, kMsgInternal, kRtCalcCounts);
        WORD status = kXpDone;
        if (!Reverse(e) && Kind(e) == kEdgeZrToXp) {
          // A root lists the values of the Express dimensions below it, on
          // the drill path as children and on the others as step children.
          const std::string limit = ReflexiveNode(other) ? " to first 1" : " to all";
          // A reflexive dimension adds 1 here, because only its first value hangs directly under
          // the root and the others are reached through the relation. An ordinary dimension adds
          // all its values.
          status = FetchCount(driver, kRtCalcCounts,
                              "fetch nafill(numlines(limit(" + std::string(other->name) + limit + ")),'0')",
                              e->noRollup != 0 ? &step : &children);
        } else if (!Reverse(e) && e->noRollup != 0) {
          // Off the drill path a relation shows up as a single pseudo-category that groups the
          // related values, so the edge adds 1 and needs no query.
          ++step;
        } else if (!Reverse(e)) {
          // In a reflexive relation parent and child share a dimension, so the relation must be
          // named with "children using"; otherwise limiting the child dimension to the parent's
          // value is enough.
          const std::string command =
              ReflexiveEdge(e) ? "fetch nafill(numlines(limit(" + std::string(other->name) + " to children using " +
                                     e->name + " " + value + ")),'0')"
                               : "fetch nafill(numlines(limit(" + std::string(other->name) + " to " + own->name + " " +
                                     value + ")),'0')";
          status = FetchCount(driver, kRtCalcCounts, command, &children);
        } else if (e->noRollup != 0) {
          // Seen from below, an edge off the drill path leads to one pseudo-category or to the
          // root, so it adds 1 as well.
          ++stepParents;
        } else if (Kind(e) == kEdgeRelation) {
          status = FetchCount(driver, kRtCalcCounts,
                              "fetch nafill(numlines(limit(" + std::string(other->name) + " to " + own->name + " " +
                                  value + ")),'0')",
                              &parents);
        } else {
          // What is left is the edge up to the ZRDIM node, whose root category is one parent.
          ++parents;
        }
        // Leaves before the record is touched, so a failure halfway keeps the old counts and
        // flags.
        if (status != kXpDone) return kXpFailed;
      }
    }
  }
  // The counts are written together, and the flags only after them, since later calls trust the
  // flags and skip the work.
  c.childCount = children;
  c.stepchildCount = step;
  c.parentCount = parents;
  c.stepparentCount = stepParents;
  record->flags |= kCatCountsKnown;
  XpLog("\t\t\tchild %u stepchild %u ", children, step);
  XpLog("parent %u stepparent %u\n", parents, stepParents);
  return kXpDone;
}

namespace {

// What every fetch of a category's relatives starts from: checked arguments,
// the current database, the category's own Express dimension and its code.
WORD BeginRelatives(XpDriver *driver, WORD routine, CategoryRec *record, DWORD *ids, WORD size, WORD *count,
                    DatabaseEntry **db, const XpDimNodeEntry **own, Code *code) {
  if (Args(driver, routine, record, ids, size, count) != kXpDone) return kXpFailed;
  *db = XpCurrentDatabase(driver);
  *own = XpNode(*db, record->node);
  // Measures have no code made of a dimension and a value. Relatives answers them itself before it
  // gets to the fetch routines.
  if (*own == nullptr || record->kind == kCatMeasure) return XpFail(driver, kMsgInternal, routine);
  return Split(driver, routine, Name(record), code) == kXpDone ? WORD{kXpDone} : WORD{kXpFailed};
}

// What every fetch of a category's relatives ends with: on success the list
// kept on the record when `slot` is given (with its count and known flag),
// and the ids handed to the caller; on failure the routine's log line.
WORD FinishRelatives(XpDriver *driver, WORD routine, WORD status, const char *failure, CategoryRec *record,
                     DWORD **slot, WORD *kept, DWORD known, const std::vector<DWORD> &list, DWORD *ids, WORD size,
                     WORD *count) {
  // Storing comes before the count and the known flag, so a failed allocation leaves the record
  // marked as not known.
  if (status == kXpDone && slot != nullptr) status = Store(driver, routine, slot, list);
  if (status != kXpDone) {
    XpLogLine(failure);
    return kXpFailed;
  }
  if (slot != nullptr) {
    *kept = static_cast<WORD>(list.size());
    record->flags |= known;
  }
  // The record keeps everything even when the caller's array is short: with 25 ids fetched and
  // room for 10, the caller gets 10 and a count of 25. A second call with a larger array is then
  // served from the record.
  GiveIds(list, ids, size, count);
  return kXpDone;
}

}  // namespace

// Follows the forward edges on the drill path and fetches the values below the category, one
// command per edge. Lists from several edges are joined in edge order.
WORD zrdsxpFetchChildren(XpDriver *driver, CategoryRec *record, DWORD *ids, WORD size, WORD *count) {
  DatabaseEntry *db = nullptr;
  const XpDimNodeEntry *own = nullptr;
  Code code;
  if (BeginRelatives(driver, kRtFetchChildren, record, ids, size, count, &db, &own, &code) != kXpDone) return kXpFailed;
  std::vector<DWORD> list;
  WORD status = kXpDone;
  for (const XpEdge *e = own->firstEdge; status == kXpDone && e != nullptr; e = e->next) {
    // A pseudo-category has only step children, so it skips its edges here and an empty list is
    // stored as known.
    if (Reverse(e) || e->noRollup != 0 || !KindOneOrTwo(e) || Pseudo(record)) continue;
    const WORD childNode = e->adjacent;
    const XpDimNodeEntry *child = XpNode(db, childNode);
    if (child == nullptr) return XpFail(driver, kMsgInternal, kRtFetchChildren);
    const std::string c = child->name;
    std::string command;
    DWORD creation = 0;
    if (Kind(e) == kEdgeZrToXp) {
      const bool reflexive = ReflexiveNode(child);
      // The limit sets which values of the child dimension are in status, and the fetch in the
      // same command reads exactly those. A reflexive child gives its first value only, and
      // creation passes on that it is a top value.
      command = "limit " + c + (reflexive ? " to first 1" : " to all") + "; fetch convert(" + c + " text)";
      creation = reflexive ? DWORD{kCreateTopValue} : DWORD{0};
    } else if (ReflexiveEdge(e)) {
      command = "limit " + c + " to children using " + e->name + " " + Q(code.value) + "; fetch convert(" + c +
                " text)";
    } else {
      command = "limit " + c + " to " + own->name + " " + Q(code.value) + "; fetch convert(" + c + " text)";
    }
    status = FetchValues(driver, kRtFetchChildren, "FetchChildren", command,
                         Collect(driver, db, record, childNode, creation, list));
  }
  return FinishRelatives(driver, kRtFetchChildren, status, "\t\t*E* FetchChildren failure", record, &record->children,
                         &record->category.childCount, kCatChildrenKnown, list, ids, size, count);
}

// Covers two cases: a pseudo-category gives the values it groups, and other categories give one
// pseudo-category per relation off the drill path, or the fetched values where the edge leads from
// a root.
WORD zrdsxpFetchStepChildren(XpDriver *driver, CategoryRec *record, DWORD *ids, WORD size, WORD *count) {
  DatabaseEntry *db = nullptr;
  const XpDimNodeEntry *own = nullptr;
  Code code;
  if (BeginRelatives(driver, kRtFetchStepChildren, record, ids, size, count, &db, &own, &code) != kXpDone) return kXpFailed;
  std::vector<DWORD> list;
  bool keep = false;  // fetched values are kept on the record
  WORD status = kXpDone;
  auto collect = [&](WORD node, const std::string &command, DWORD creation) {
    return FetchValues(driver, kRtFetchStepChildren, "FetchStepChildren", command,
                       Collect(driver, db, record, node, creation, list));
  };
  if (Pseudo(record)) {
    // The values of B related to the value of A the pseudo-category groups.
    keep = true;
    // The prefix is only a name at this point; its node is needed to pick the right edge below.
    WORD a = 0;
    if (zrdsxpFindXpDimByName(driver, code.prefix.c_str(), &a) != kXpDone)
      return XpFail(driver, kMsgInternal, kRtFetchStepChildren);
    for (const XpEdge *e = own->firstEdge; status == kXpDone && e != nullptr; e = e->next) {
      // Only the edge up to A off the drill path counts, so values are fetched just where the
      // model has the relation that the code names.
      if (!Reverse(e) || e->noRollup == 0 || !KindOneOrTwo(e) || e->adjacent != a) continue;
      status = collect(record->node,
                       "limit " + code.dimension + " to " + code.prefix + " " + Q(code.value) + "; fetch convert(" +
                           code.dimension + " text)",
                       0);
    }
  } else {
    for (const XpEdge *e = own->firstEdge; status == kXpDone && e != nullptr; e = e->next) {
      if (Reverse(e) || e->noRollup == 0 || !KindOneOrTwo(e) || ReflexiveEdge(e)) continue;
      const XpDimNodeEntry *child = XpNode(db, e->adjacent);
      if (child == nullptr) return XpFail(driver, kMsgInternal, kRtFetchStepChildren);
      const std::string c = child->name;
      if (Kind(e) == kEdgeZrToXp) {
        keep = true;
        const bool reflexive = ReflexiveNode(child);
        status = collect(e->adjacent,
                         "limit " + c + (reflexive ? " to first 1" : " to all") + "; fetch convert(" + c + " text)",
                         reflexive ? DWORD{kCreateTopValue} : DWORD{0});
      } else {
        // The code names parent, child and the parent's value: value EAST of GEO with child CITY
        // gives GEO^CITY:EAST. The category is made on the child's node, where the Pseudo branch
        // above expects it.
        const std::string pseudo = std::string(own->name) + "^" + c + ":" + code.value;
        DWORD id = 0;
        status = CategoryFor(driver, db, record->category.dimensionId, e->adjacent, kCreatePseudo, pseudo, &id);
        if (status == kXpDone) {
          XpLog("\t\t #%u: %s\n", id, pseudo.c_str());
          list.push_back(id);
        }
      }
    }
  }
  // When only pseudo-categories were found, nothing is stored on the record, and a later call
  // finds them again by code without a fetch. If any edge fetched values, the whole list is kept,
  // pseudo-categories included.
  return FinishRelatives(driver, kRtFetchStepChildren, status, "\t\t*E* FetchStepchildren failure", record,
                         keep ? &record->stepChildren : nullptr, &record->category.stepchildCount,
                         kCatStepChildrenKnown, list, ids, size, count);
}

WORD zrdsxpFetchParents(XpDriver *driver, CategoryRec *record, DWORD *ids, WORD size, WORD *count) {
  DatabaseEntry *db = nullptr;
  const XpDimNodeEntry *own = nullptr;
  Code code;
  if (BeginRelatives(driver, kRtFetchParents, record, ids, size, count, &db, &own, &code) != kXpDone) return kXpFailed;
  std::vector<DWORD> list;
  WORD status = kXpDone;
  // A top value hangs directly under the dimension's root, so the root is its parent and the
  // reflexive relation is not asked. If the root lookup fails, the 0 pushed here is dropped,
  // because FinishRelatives ignores the list on failure.
  if ((record->flags & kCatTopValue) != 0) {
    DWORD root = 0;
    status = RootOf(driver, record->category.dimensionId, &root);
    list.push_back(root);
  } else if (!Pseudo(record) && record->kind == kCatValue && ReflexiveNode(own)) {
    const char *relation = nullptr;
    status = ReflexiveRelation(driver, kRtFetchParents, own, &relation);
    if (status == kXpDone) {
      const std::string o = own->name;
      status = FetchValues(driver, kRtFetchParents, "FetchParents",
                           "limit " + o + " to parents using " + relation + " " + Q(code.value) + "; fetch convert(" +
                               o + " text)",
                           Collect(driver, db, record, record->node, 0, list));
    }
  } else if (!Pseudo(record)) {
    for (const XpEdge *e = own->firstEdge; status == kXpDone && e != nullptr; e = e->next) {
      if (!Reverse(e) || e->noRollup != 0 || !KindOneOrTwo(e)) continue;
      const XpDimNodeEntry *parent = XpNode(db, e->adjacent);
      if (parent == nullptr) return XpFail(driver, kMsgInternal, kRtFetchParents);
      const std::string p = parent->name;
      if (Kind(e) == kEdgeZrToXp) {
        DWORD id = 0;
        // The root category is filed under the bare name of its ZRDIM node, without a colon or
        // value. It is expected to exist already, so a miss is an internal error.
        if (XpFindCategoryId(db, parent->name, &id) != kXpDone) {
          status = XpFail(driver, kMsgInternal, kRtFetchParents);
          break;
        }
        list.push_back(id);
        continue;
      }
      status = FetchValues(driver, kRtFetchParents, "FetchParents",
                           "limit " + p + " to " + own->name + " " + Q(code.value) + "; fetch convert(" + p + " text)",
                           Collect(driver, db, record, e->adjacent, 0, list));
    }
  }
  return FinishRelatives(driver, kRtFetchParents, status, "\t\t*E* FetchCategoryList failure", record,
                         &record->parents, &record->category.parentCount, kCatParentsKnown, list, ids, size, count);
}

// Gives one id per reverse edge off the drill path: the root, or the pseudo-category that this
// value belongs to. Nothing is stored on the record, so each call does the work again.
WORD zrdsxpFetchStepParents(XpDriver *driver, CategoryRec *record, DWORD *ids, WORD size, WORD *count) {
  DatabaseEntry *db = nullptr;
  const XpDimNodeEntry *own = nullptr;
  Code code;
  if (BeginRelatives(driver, kRtFetchStepParents, record, ids, size, count, &db, &own, &code) != kXpDone) return kXpFailed;
  std::vector<DWORD> list;
  WORD status = kXpDone;
  if (Pseudo(record)) {
    // The value the pseudo-category groups under.
    DWORD id = 0;
    // Dropping the child dimension from the code gives the parent: GEO^CITY:EAST leads to
    // GEO:EAST. The parent is only looked up, not made.
    if (XpFindCategoryId(db, (code.prefix + ":" + code.value).c_str(), &id) != kXpDone)
      status = XpFail(driver, kMsgInternal, kRtFetchStepParents);
    else
      list.push_back(id);
  } else {
    for (const XpEdge *e = own->firstEdge; status == kXpDone && e != nullptr; e = e->next) {
      if (!Reverse(e) || e->noRollup == 0 || !KindOneOrTwo(e)) continue;
      const XpDimNodeEntry *parent = XpNode(db, e->adjacent);
      if (parent == nullptr) return XpFail(driver, kMsgInternal, kRtFetchStepParents);
      if (Kind(e) == kEdgeZrToXp) {
        DWORD id = 0;
        status = RootOf(driver, record->category.dimensionId, &id);
        if (status == kXpDone) list.push_back(id);
        continue;
      }
      const std::string a = parent->name;
      std::vector<std::string> found;
      status = FetchValues(driver, kRtFetchStepParents, "FetchStepParents",
                           "fetch convert(limit(" + a + " to " + own->name + " " + Q(code.value) + ") text)",
                           [&](const char *value) -> WORD {
                             // Only the text is gathered. The value of A gets no category here,
                             // because it is just a part of the pseudo code built below.
                             found.emplace_back(value);
                             return kXpDone;
                           });
      // A value without a related parent adds nothing for this edge. After a failure the loop
      // header ends the walk.
      if (status != kXpDone || found.empty()) continue;
      // The limit used as a function may return its values as one text with line breaks, so both
      // forms are checked: EAST and WEST as two cells, or as two lines of one cell. With two
      // parents there is no single pseudo code to build.
      if (found.size() > 1 || found[0].find_first_of("\r\n") != std::string::npos) {
        XpLogLine("\t\t*E* multiple parents detected while generating pseudocategory");
        status = XpFail(driver, kMsgInternal, kRtFetchStepParents);
        break;
      }
      DWORD id = 0;
      // Builds the same code from below that FetchStepChildren builds from above, so both
      // directions arrive at the same category.
      status = CategoryFor(driver, db, record->category.dimensionId, record->node, kCreatePseudo,
                           a + "^" + own->name + ":" + found[0], &id);
      if (status == kXpDone) list.push_back(id);
    }
  }
  return FinishRelatives(driver, kRtFetchStepParents, status, "\t\t*E* FetchStepParents failure", record, nullptr,
                         nullptr, 0, list, ids, size, count);
}

// Makes the categories that a client's code needs, so that a second lookup of that code can
// succeed; it does not hand back an id itself. A code that does not fit the model gives
// kXpNotFound, while kXpFailed is kept for errors.
WORD zrdsxpLoadCategories(XpDriver *driver, DWORD dimensionId, const char *text) {
  if (driver == nullptr) return kXpFailed;
  XpLogLine("        -- LoadCategories");
  DatabaseEntry *db = XpCurrentDatabase(driver);
  DimensionEntry *row = nullptr;
  Code code;
  WORD status = kXpDone;
  if (db == nullptr || text == nullptr) {
    status = XpFail(driver, kMsgBadParameter, kRtLoadCategories);
  } else if (zrdsxpGetDimensionRec(driver, dimensionId, &row) != kXpDone ||
             Split(driver, kRtLoadCategories, text, &code) != kXpDone) {
    status = kXpFailed;
  } else if ((row->dimension.status & kStatusMeasure) != 0) {
    // Nothing is fetched for a measure dimension; the caller's second lookup decides.
    status = kXpDone;
  } else {
    // The code comes from the client: both dimension names must be Express
    // dimensions of this reporting dimension before anything is sent.
    WORD node = 0, prefix = 0;
    const XpDimNodeEntry *n = nullptr;
    // The order of these tests matters: node is set by the name lookup before XpNode uses it, and
    // n is checked for null before its zrDimNode is read.
    if (!code.hasValue || code.dimension.empty() || zrdsxpFindXpDimByName(driver, code.dimension.c_str(), &node) != kXpDone ||
        (code.hasPrefix && zrdsxpFindXpDimByName(driver, code.prefix.c_str(), &prefix) != kXpDone) ||
        (n = XpNode(db, node)) == nullptr || DimensionOfZrDim(driver, db, n->zrDimNode) != dimensionId) {
      status = kXpNotFound;
    } else if (code.hasPrefix) {
      bool related = false;
      // A pseudo code is accepted only if a forward relation off the drill path runs from the
      // prefix dimension to the named one, the same kind of edge that FetchStepChildren makes such
      // codes from.
      for (const XpEdge *e = XpNode(db, prefix)->firstEdge; e != nullptr; e = e->next)
        related |= !Reverse(e) && e->noRollup != 0 && Kind(e) == kEdgeRelation && e->adjacent == node;
      if (!related) {
        status = kXpNotFound;
      } else {
        // The yes or no of isvalue is converted to an integer and read as a count, so it must
        // start at 0: a known value gives 1, an unknown one 0.
        WORD isValue = 0;
        status = FetchCount(driver, kRtLoadCategories,
                            "fetch convert(isvalue(" + code.prefix + " " + Q(code.value) + ") integer)", &isValue);
        if (status == kXpDone && isValue == 0) {
          XpLog("\t\t*E* LoadCategories: invalid pseudo-category\n");
          status = XpFail(driver, kMsgBadParameter, kRtLoadCategories);
        } else if (status == kXpDone) {
          DWORD id = 0;
          // The whole text is the code here, which is what CategoryFor expects together with
          // kCreatePseudo.
          status = CategoryFor(driver, db, dimensionId, node, kCreatePseudo, text, &id);
        }
      }
    } else {
      const std::string x = n->name;
      // An ordinary dimension is loaded in full, so later lookups in it can be answered from the
      // category id cache.
      std::string command = "limit " + x + " to all; fetch convert(" + x + " text)";
      // A reflexive dimension is loaded only around the value: the inner limit finds its parent,
      // the outer one that parent's children. Asking for Boston under EAST therefore loads Boston
      // along with its siblings.
      if (ReflexiveNode(n)) {
        const char *relation = nullptr;
        status = ReflexiveRelation(driver, kRtLoadCategories, n, &relation);
        if (status == kXpDone)
          command = "limit " + x + " to children using " + relation + " limit(" + x + " to parents using " + relation +
                    " " + Q(code.value) + ");fetch convert(" + x + " text)";
      }
      if (status == kXpDone)
        status = FetchValues(driver, kRtLoadCategories, "LoadCategories", command, [&](const char *value) -> WORD {
          XpLog("\t\tResult: %s\n", value);
          DWORD id = 0;
          return CategoryFor(driver, db, dimensionId, node, 0, value, &id);
        });
    }
  }
  // Only kXpFailed is logged as a failure; a code that was not found is an ordinary answer.
  if (status == kXpFailed) XpLogLine("\t\t*E* Failure in LoadCategories");
  XpLogLine("        -- End LoadCategories");
  return status;
}

// ---- The work of the marshalled entry points ------------------------------

WORD zrdsxpGetCategoryP(XpDriver *driver, DWORD connection, DWORD id, ZRDS_CATEGORY *record) {
  // Has to come first: the cache lookups and queries below all work on the connection selected
  // here.
  if (zrdsxpSelectConnection(driver, connection) != kXpDone) return kXpFailed;
  XpLog("\n===== GetCategory #%u\n", id);
  if (record == nullptr || id == 0) {
    XpFail(driver, kMsgBadParameter, kRtGetCategory);
    return FailureLine("GetCategory");
  }
  CategoryRec *r = nullptr;
  // Ids below kFirstMeasureId are refused before any lookup.
  if (id < kFirstMeasureId || zrdsxpGetXpCategory(driver, id, &r) != kXpDone) {
    XpFail(driver, kMsgInternal, kRtGetCategory);
    return FailureLine("GetCategory");
  }
  // Counts are worked out when a record is first handed to a client, because each may cost queries
  // to Express.
  if ((r->flags & kCatCountsKnown) != kCatCountsKnown && zrdsxpCalcCategoryCounts(driver, r) != kXpDone)
    return FailureLine("GetCategory");
  XpLog("        -> %s\n", Name(r));
  *record = r->category;
  return kXpDone;
}

WORD zrdsxpFindCategoryP(XpDriver *driver, DWORD connection, DWORD dimensionId, const char *name,
                         ZRDS_CATEGORY *record) {
  if (zrdsxpSelectConnection(driver, connection) != kXpDone) return kXpFailed;
  XpLog("===== FindCategory \"%s\" (in dimension %u)\n", name != nullptr ? name : "", dimensionId);
  if (record == nullptr || name == nullptr) {
    XpFail(driver, kMsgBadParameter, kRtFindCategory);
    return FailureLine("FindCategory");
  }
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (db == nullptr || !db->loaded) {
    XpModelNotLoaded(driver, kRtFindCategory);
    return FailureLine("FindCategory");
  }
  DWORD id = 0;
  // The cache is tried first. On a miss the surrounding categories are loaded and the cache is
  // tried once more; only the second miss means the category does not exist.
  if (XpFindCategoryId(db, name, &id) != kXpDone) {
    // Only kXpFailed stops here. With kXpNotFound the second lookup goes ahead and leads to the
    // message that names the category.
    if (zrdsxpLoadCategories(driver, dimensionId, name) == kXpFailed) return FailureLine("FindCategory");
    if (XpFindCategoryId(db, name, &id) != kXpDone) {
      XpLog("\t\t*W* Category \"%s\" not found\n", name);
      zrdsxpStrCat(driver, kRtFindCategory, &driver->error.detail, name);
      zrdsxpSetXpError(driver, kMsgKeyNotFound, kRtFindCategory);
      return kXpNotFound;
    }
  }
  CategoryRec *r = nullptr;
  // The lookup goes by code alone, so the dimension is compared here to refuse a code that belongs
  // to another one.
  if (zrdsxpGetXpCategory(driver, id, &r) != kXpDone || r->category.dimensionId != dimensionId) {
    XpFail(driver, kMsgInternal, kRtFindCategory);
    return FailureLine("FindCategory");
  }
  if ((r->flags & kCatCountsKnown) != kCatCountsKnown && zrdsxpCalcCategoryCounts(driver, r) != kXpDone)
    return FailureLine("FindCategory");
  XpLog("        -> #%u\n", id);
  *record = r->category;
  return kXpDone;
}

namespace {

// The shared frame of GetChildrenP and GetParentsP.
WORD Relatives(XpDriver *driver, DWORD connection, DWORD id, DWORD *ids, WORD maximum, BYTE rollup, WORD *count,
               bool children) {
  const WORD routine = children ? kRtGetChildren : kRtGetParents;
  const char *operation = children ? "GetChildren" : "GetParents";
  if (zrdsxpSelectConnection(driver, connection) != kXpDone) return kXpFailed;
  if (count == nullptr || id < kFirstMeasureId) {
    XpFail(driver, kMsgBadParameter, routine);
    return FailureLine(operation);
  }
  DatabaseEntry *db = XpCurrentDatabase(driver);
  CategoryRec *r = nullptr;
  if (db == nullptr || !db->loaded || db->categoryRecords == nullptr || zrdsxpGetXpCategory(driver, id, &r) != kXpDone) {
    XpFail(driver, kMsgInternal, routine);
    return FailureLine(operation);
  }
  XpLog("\n===== %s #%u \"%s\" %s\n", operation, id, Name(r), rollup != 0 ? "ROLLUP" : "NOROLLUP");
  const bool measureRoot = r->kind == kCatRoot && r->node == db->measureZrDim;
  const bool measure = r->kind == kCatMeasure;
  // With an array the ids are listed; without one, or with a maximum of 0, only the count is
  // answered, from the record where it is known.
  if (ids != nullptr && maximum != 0) {
    // A nonzero rollup asks for relatives on the drill path, zero for step relatives. Step parents
    // have no stored list to use, hence the null.
    DWORD *stored = children ? (rollup != 0 ? r->children : r->stepChildren) : (rollup != 0 ? r->parents : nullptr);
    *count = 0;
    WORD status = kXpDone;
    if (stored != nullptr) {
      // Stored lists end with a 0 (ids never are 0).
      std::vector<DWORD> list;
      for (const DWORD *p = stored; *p != 0; ++p) list.push_back(*p);
      GiveIds(list, ids, maximum, count);
    } else if (children && measureRoot) {
      std::vector<DWORD> list;
      // Measures hang under their root on the drill path only, so a request without rollup gets an
      // empty list.
      if (rollup != 0)
        for (SHORT i = 0; i < db->measures.count; ++i)
          list.push_back((reinterpret_cast<const ZRDS_MEASURE *>(db->measures.rows) + i)->id);
      GiveIds(list, ids, maximum, count);
    } else if (measure || (measureRoot && !children)) {
      std::vector<DWORD> list;
      if (measure && !children && rollup != 0) {
        // This text is the code under which the root category of the measure dimension is filed.
        const char *all = XpStringText(kStrMeasureDimension);
        DWORD allId = 0;
        if (all == nullptr || XpFindCategoryId(db, all, &allId) != kXpDone) {
          XpFail(driver, kMsgInternal, routine);
          return FailureLine(operation);
        }
        list.push_back(allId);
        r->category.parentCount = 1;
        r->flags |= kCatParentsKnown;
      }
      GiveIds(list, ids, maximum, count);
    } else if (children) {
      status = rollup != 0 ? zrdsxpFetchChildren(driver, r, ids, maximum, count)
                           : zrdsxpFetchStepChildren(driver, r, ids, maximum, count);
    } else {
      status = rollup != 0 ? zrdsxpFetchParents(driver, r, ids, maximum, count)
                           : zrdsxpFetchStepParents(driver, r, ids, maximum, count);
    }
    if (status != kXpDone) {
      // Records the same message again under this entry point's routine, so the client sees the
      // call it made instead of the inner step.
      zrdsxpSetXpError(driver, driver->error.message, routine);
      return FailureLine(operation);
    }
  } else {
    if ((r->flags & kCatCountsKnown) != kCatCountsKnown && zrdsxpCalcCategoryCounts(driver, r) != kXpDone) {
      zrdsxpSetXpError(driver, driver->error.message, routine);
      return FailureLine(operation);
    }
    *count = children ? (rollup != 0 ? r->category.childCount : r->category.stepchildCount)
                      : (rollup != 0 ? r->category.parentCount : r->category.stepparentCount);
  }
  if (*count == 0) XpLogLine(children ? "\t\t*I* No children found" : "\t\t*I* No parents found");
  // A category whose first parent is itself would send a client walking up the tree round in
  // circles, so it is reported as having no parents. The first id is cleared along with the count,
  // for callers that read up to the 0.
  if (!children && ids != nullptr && maximum != 0 && *count != 0 && ids[0] == id) {
    XpLog("\t\t*I* A self-referenceing category detected: \"%s\"\n", Name(r));
    *count = 0;
    ids[0] = 0;
  }
  return kXpDone;
}

}  // namespace

WORD zrdsxpGetChildrenP(XpDriver *driver, DWORD connection, DWORD id, DWORD *ids, WORD maximum, BYTE rollup,
                        WORD *count) {
  return Relatives(driver, connection, id, ids, maximum, rollup, count, true);
}

WORD zrdsxpGetParentsP(XpDriver *driver, DWORD connection, DWORD id, DWORD *ids, WORD maximum, BYTE rollup,
                       WORD *count) {
  return Relatives(driver, connection, id, ids, maximum, rollup, count, false);
}

WORD zrdsxpFlushQueriesP(XpDriver *driver, DWORD connection) {
  if (zrdsxpSelectConnection(driver, connection) != kXpDone) return kXpFailed;
  XpLog("\n\n+++++ FlushQueries c%u\n", connection & 0xFFFF);
  // driver->current is the connection selected above, so only that connection's query state is
  // cleared.
  XpClearQueryState(driver->current);
  XpLog("\n");
  return kXpDone;
}

}  // namespace xp
