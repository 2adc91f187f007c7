/*
 * Answers a cell query by sending Express one command that limits its dimensions and then one
 * FETCH that aggregates the measure. A context, if wanted, must be stored by
 * zrdsxpInitQueryControl before XpRunVQuery combines it with the axes. Inside XpRunVQuery the
 * order is fixed: InitControl settles measure, cell count and USING text in the ConnectEntry,
 * GenerateLimits narrows the dimensions on the server, and FetchCellData reads those fields back
 * to fill the results. A kXpNotFound from the limits means the measure has no such detail and
 * becomes null cells; other failures end the query. The node graph walks decide how a category
 * relates to the measure's dimensions.
 */
#include "XpQuery.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "XpCommand.h"
#include "XpConnect.h"
#include "XpError.h"
#include "XpLog.h"
#include "XpParse.h"
#include "XpSnapi.h"

namespace xp {
namespace {

// Kind and direction share one flags word, so a kind can only be compared after masking.
WORD Kind(const XpEdge *e) { return static_cast<WORD>(e->flags & kEdgeKindMask); }
bool Reverse(const XpEdge *e) { return (e->flags & kEdgeReverse) != 0; }

// Folds an id below the measure range, a failed lookup and an absent record into null, so that
// callers have one case to test.
CategoryRec *Record(XpDriver *driver, DWORD id) {
  CategoryRec *r = nullptr;
  if (id < kFirstMeasureId || zrdsxpGetXpCategory(driver, id, &r) != kXpDone) return nullptr;
  return r;
}

const char *CodeOf(XpDriver *driver, DWORD id) {
  CategoryRec *r = Record(driver, id);
  return r != nullptr && r->code != nullptr ? r->code : nullptr;
}

// Owns the pieces zrdsxpParseCategoryCode allocates, so that the many early returns release them.
// The null start values matter: a piece that was not asked for is still passed to free.
struct Parts {
  char *prefix = nullptr, *dimension = nullptr, *value = nullptr;
  ~Parts() {
    std::free(prefix);
    std::free(dimension);
    std::free(value);
  }
};

// Depth-first walk from b along reverse edges of the two accepted kinds until an edge leads to a.
// The nodes in walked are not entered again, which ends the recursion on cyclic graphs. The test
// against a comes before the walked test and looks at edges only, so a equal to b is found only
// through an edge that leads back to it.
WORD Ancestor(XpDriver *driver, DatabaseEntry *db, WORD a, WORD b, std::set<WORD> &walked) {
  walked.insert(b);
  const XpDimNodeEntry *n = XpNode(db, b);
  for (const XpEdge *e = n->firstEdge; e != nullptr; e = e->next) {
    if (!Reverse(e) || (Kind(e) != kEdgeZrToXp && Kind(e) != kEdgeRelation)) continue;
    if (e->adjacent == a) return kXpDone;
    if (walked.count(e->adjacent) != 0) continue;
    const WORD r = Ancestor(driver, db, a, e->adjacent, walked);
    if (r != kXpNotFound) return r;
  }
  return kXpNotFound;
}

// Appends to the command text under GenerateLimits' routine.
struct Command {
  XpDriver *driver;
  char *text = nullptr;
  bool ok = true;
  ~Command() { std::free(text); }
  // A failed append latches ok, and the later ones are skipped. Callers can therefore chain
  // appends freely and test ok once, before the text is used.
  Command &operator+=(const std::string &add) {
    ok = ok && zrdsxpStrCat(driver, kRtGenerateLimits, &text, add.c_str()) == kXpDone;
    return *this;
  }
  size_t Length() const { return text != nullptr ? std::strlen(text) : 0; }
};

// GenerateLimits trims the last separator by a literal 3, the length of this text; the two must
// change together.
constexpr char kNextLine[] = "\n\t\t";
constexpr size_t kMaxLimitLine = 497;

// Builds the whole limit command first and sends it in one call, so an early return leaves the
// server's dimensions as they were. It returns kXpNotFound when the measure has no data at the
// level asked for, which is not an error to the caller. InitControl must have set queryMeasure
// before.
WORD GenerateLimits(XpDriver *driver, const DWORD *const *axes) {
  ConnectEntry *c = driver->current;
  DatabaseEntry *db = XpCurrentDatabase(driver);
  const XpVarNodeEntry *measure = XpVar(db, c->queryMeasure);
  if (measure == nullptr) return XpFail(driver, kMsgInternal, kRtGenerateLimits);
  Command text{driver};
  // Puts every dimension back to all its values; otherwise limits of an earlier query would still
  // narrow this one.
  text += "allstat; ";
  // The context fixes the dimensions that are on no axis.
  for (const DWORD *id = c->queryContext; id != nullptr && *id != 0; ++id) {
    CategoryRec *r = Record(driver, *id);
    if (r == nullptr) return XpFail(driver, kMsgInternal, kRtGenerateLimits);
    const XpDimNodeEntry *node = XpNode(db, r->node);
    // A root stands for the total of its dimension, so it needs a limit only in the reflexive
    // case; a measure in the context matches neither branch and adds no text.
    if (r->kind == kCatRoot && node != nullptr) {
      // A reflexive Express dimension totals at its top value; the limit
      // names that dimension (the root's code names the reporting one).
      for (const XpEdge *e = node->firstEdge; e != nullptr; e = e->next) {
        const XpDimNodeEntry *x = XpNode(db, e->adjacent);
        if (!Reverse(e) && Kind(e) == kEdgeZrToXp && x != nullptr && x->type == kNodeXpDim &&
            (x->flags & kNodeReflexive) != 0)
          text += std::string("limit ") + x->name + " to first 1" + kNextLine;
      }
    } else if (r->kind == kCatValue) {
      Parts p;
      if (zrdsxpParseCategoryCode(driver, kRtGenerateLimits, r->code, &p.prefix, &p.dimension, &p.value) != kXpDone)
        return kXpFailed;
      if (p.value == nullptr) return XpFail(driver, kMsgInternal, kRtGenerateLimits);
      const bool pseudo = (r->flags & kCatPseudo) != 0 && p.prefix != nullptr;
      text += std::string("limit ") + (pseudo ? p.prefix : p.dimension) + " to " + XpQuoted(p.value) + kNextLine;
      WORD kind = 0, target = 0;
      if (zrdsxpEvaluateMeasurability(driver, c->queryMeasure, r->node, &kind, &target) != kXpDone) return kXpFailed;
      // Kind 0 means the measure has no link to the node, kind 3 that it shares the dimension but
      // is not reachable from the measure's level.
      if (kind == 0 || kind == 3) {
        XpLog("\t\tDoLimits: *W* Detail unavailable for Measure %s and category %s\n", measure->name, r->code);
        return kXpNotFound;
      }
      // Carries the limit over to the dimension the measure is stored by. With a measure by MONTH
      // and a category 'Y1' of YEAR, the text limits YEAR to 'Y1' and then MONTH to YEAR, which
      // selects the months related to that year.
      if (kind == 2) text += std::string("limit ") + XpNode(db, target)->name + " to " + p.dimension + kNextLine;
    }
  }
  // Each axis limits the Express dimension of its first category to the
  // values of the axis.
  for (const DWORD *const *axis = axes; *axis != nullptr; ++axis) {
    // The first category decides dimension and measurability for the whole axis. Later ids
    // contribute only their value text, so an axis must not mix dimensions.
    CategoryRec *first = Record(driver, (*axis)[0]);
    if (first == nullptr) return XpFail(driver, kMsgInternal, kRtGenerateLimits);
    const XpDimNodeEntry *node = XpNode(db, first->node);
    if (first->kind == kCatMeasure || first->node == 0 || node == nullptr || node->type != kNodeXpDim) continue;
    WORD kind = 0, target = 0;
    if (zrdsxpEvaluateMeasurability(driver, c->queryMeasure, first->node, &kind, &target) != kXpDone)
      return kXpFailed;
    if (kind == 0 || kind == 3) {
      XpLog("\t\tGenerateLimits: *W* Detail unavailable for measure %s and level %s\n", measure->name, node->name);
      return kXpNotFound;
    }
    text += std::string("limit ") + node->name + " to";
    size_t count = text.Length();
    for (const DWORD *id = *axis; *id != 0; ++id) {
      CategoryRec *r = Record(driver, *id);
      if (r == nullptr) return XpFail(driver, kMsgInternal, kRtGenerateLimits);
      Parts p;
      if (zrdsxpParseCategoryCode(driver, kRtGenerateLimits, r->code, nullptr, nullptr, &p.value) != kXpDone)
        return kXpFailed;
      if (p.value == nullptr) return XpFail(driver, kMsgInternal, kRtGenerateLimits);
      const std::string quoted = XpQuoted(p.value);
      count += quoted.size() + 2;
      // A long value list goes on in a further limit with "add", which extends the selection; a
      // second "to" would replace the values already listed.
      if (count > kMaxLimitLine) {
        text += std::string(kNextLine) + "limit " + node->name + " add";
        count = std::strlen(node->name) + 10;
      }
      text += " " + quoted;
      // The value is already in the text here, but the return drops the whole command, so nothing
      // of it reaches the server.
      if ((r->flags & kCatPseudo) != 0) {
        XpLog("\t\tGenerateLimits: *W* Invalid query against non-rollup supercategory %s\n", r->code);
        return kXpNotFound;
      }
    }
    text += kNextLine;
    if (kind == 2 && node->firstEdge != nullptr) {
      const XpDimNodeEntry *other = XpNode(db, node->firstEdge->adjacent);
      if (other != nullptr && other != node && other->type == kNodeXpDim)
        text += std::string("limit ") + other->name + " to " + node->name + kNextLine;
    }
  }
  // The one test for all appends above; past it the text is non-null, because "allstat; " at least
  // was stored.
  if (!text.ok) return kXpFailed;
  const size_t n = text.Length();
  // Drops the separator behind the last limit. A command without limits ends in a blank and stays
  // as it is.
  if (n > 3 && std::strcmp(text.text + n - 3, kNextLine) == 0) text.text[n - 3] = '\0';
  char *output = nullptr;
  // Only the status counts: output is freed at once, and the error text for the log comes from the
  // driver's error record.
  const WORD status = zrdsxpDoCommand(driver, XpCurrentServer(driver), text.text, nullptr, &output);
  std::free(output);
  if (status != kXpDone) {
    XpLog("--- Error: %s \n--- Command: \n    %s\n", driver->error.output != nullptr ? driver->error.output : "",
          text.text);
    return kXpFailed;
  }
  return kXpDone;
}

// Checks the axes and derives what the later steps read from the connection: queryCellCount,
// queryMeasure and queryUsing. With no axes at all the count stays 1, a single cell for the
// context's measure.
WORD InitControl(XpDriver *driver, const DWORD *const *axes) {
  ConnectEntry *c = driver->current;
  if (XpLogIsOpen()) {
    XpLog("\n===== VQuery Context:\n");
    for (const DWORD *const *axis = axes; *axis != nullptr; ++axis) {
      for (const DWORD *id = *axis; *id != 0; ++id) {
        const char *code = CodeOf(driver, *id);
        if (code != nullptr) XpLog("\t%d %-20s ", static_cast<int>(*id), code);
        else XpLog("\t%d *NOT FOUND*\n", static_cast<int>(*id));
      }
      XpLog(" \n");
    }
    XpLog(" \n");
  }
  // The text is built by appending, so a leftover of an earlier query would end up in this one.
  std::free(c->queryUsing);
  c->queryUsing = nullptr;
  // The cell count in 32 bits first: a query beyond the 16-bit counts is
  // refused before anything is written.
  DWORD cells = 1;
  size_t count = 0;
  for (const DWORD *const *axis = axes; *axis != nullptr; ++axis, ++count) {
    DWORD length = 0;
    while ((*axis)[length] != 0 && length <= kXpMaxQueryCells) ++length;
    // Lengths of 200 and 200 give 40000, above 32767, and the query is refused; 30, 40 and 20 give
    // 24000 and pass. Once over the limit the product is no longer multiplied, so the largest one
    // formed is 32767 * 32767, which fits 32 bits. An empty axis gives 0 and is refused in the
    // loop below.
    cells = length == 0 ? 0 : (cells > kXpMaxQueryCells ? cells : cells * length);
    if (length > kXpMaxQueryCells) cells = kXpMaxQueryCells + 1;
  }
  if (cells > kXpMaxQueryCells) {
    XpLog("\t\t*E* zrdsxpVQuery: more than %u cells\n", kXpMaxQueryCells);
    return XpFail(driver, kMsgBadParameter, kRtVQueryInitControl);
  }
  c->queryCellCount = cells;
  // Runs from the last axis to the first, so the USING text names the dimensions in reverse: axes
  // over GEOG and TIME give "TIME GEOG ". FetchCellData stores cells in block order, so this order
  // decides which cell lands in which result.
  for (size_t a = count; a-- > 0;) {
    const DWORD *axis = axes[a];
    CategoryRec *r = axis[0] != 0 ? Record(driver, axis[0]) : nullptr;
    if (r == nullptr) return XpFail(driver, axis[0] != 0 ? kMsgInternal : kMsgBadParameter, kRtVQueryInitControl);
    if ((r->category.status & kStatusMeasure) != 0 && r->kind == kCatMeasure) {
      // One FETCH reads one measure: an axis of measures holds one.
      if (axis[1] != 0) {
        XpLog("\t\t*E* zrdsxpVQuery: an axis holds more than one measure\n");
        return XpFail(driver, kMsgBadParameter, kRtVQueryInitControl);
      }
      // Overrides the context's measure. If two axes bring one, the axis nearer the front wins, as
      // it is visited later.
      c->queryMeasure = r->node;
    } else if (axis[1] != 0) {
      // Only axes with several categories are named. An axis of one category is already fixed by
      // its limit and is aggregated away in the FETCH.
      Parts p;
      if (zrdsxpParseCategoryCode(driver, kRtVQueryInitControl, r->code, nullptr, &p.dimension, nullptr) != kXpDone)
        return kXpFailed;
      if (zrdsxpStrCat(driver, kRtVQueryInitControl, &c->queryUsing, p.dimension) != kXpDone ||
          zrdsxpStrCat(driver, kRtVQueryInitControl, &c->queryUsing, " ") != kXpDone)
        return kXpFailed;
    }
  }
  if (c->queryMeasure == 0) {
    XpLog("\t\t*E* zrdsxpVQuery: no measure in the context or the axes\n");
    return XpFail(driver, kMsgBadParameter, kRtVQueryInitControl);
  }
  return kXpDone;
}

// Aggregates the measure over everything but the USING dimensions and stores the block's cells in
// order. The results array must have room for queryCellCount entries; on a failure midway the
// earlier entries are already written.
WORD FetchCellData(XpDriver *driver, ZRDS_RESULT *results) {
  XpLogLine("===== FetchCellData");
  ConnectEntry *c = driver->current;
  const XpVarNodeEntry *measure = XpVar(XpCurrentDatabase(driver), c->queryMeasure);
  if (measure == nullptr) return XpFail(driver, kMsgInternal, kRtFetchCellData);
  // Room for the longest operator names, SMALLEST and VARIANCE, with 8 characters and the NUL.
  char op[9];
  if (zrdsxpRollupTypeToXpOpStr(driver, kRtFetchCellData, measure->rollup, sizeof op, op) != kXpDone)
    return kXpFailed;
  char *command = nullptr;
  const WORD built = c->queryUsing != nullptr
                         ? zrdsxpStrNCat(driver, kRtFetchCellData, &command, "FETCH %s(%s %s) USING <%s> ", op,
                                         measure->name, c->queryUsing, c->queryUsing, nullptr)
                         : zrdsxpStrNCat(driver, kRtFetchCellData, &command, "FETCH %s(%s)", op, measure->name, nullptr);
  if (built != kXpDone) {
    XpLogLine("\t*E* zrdsxpFetchCellData: ZRDSXP_NO_MEMORY_ERR");
    std::free(command);
    return kXpFailed;
  }
  const WORD status = zrdsxpFetchOneBlock(driver, kRtFetchCellData, command, false, [&](WORD block) -> WORD {
    const auto &sn = XpSnapi();
    WORD status = kXpDone;
    DWORD cells = 1;
    const int32_t fields = sn.SnDataNumFields(block);
    const int32_t edges = sn.SnDataNumEdges(block);
    // The command asks for one expression, so one field is expected. Zero edges are valid: without
    // a USING list the answer is a single cell.
    if (fields < 1 || edges < 0) status = XpFail(driver, kMsgSnapiError, kRtFetchCellData);
    else if (fields > 1) status = XpFail(driver, kMsgInternal, kRtFetchCellData);
    for (int32_t e = 1; status == kXpDone && e <= edges; ++e) {
      const int32_t n = sn.SnDataEdgeNumValues(block, e);
      if (n < 1) status = XpFail(driver, kMsgSnapiError, kRtFetchCellData);
      else cells = cells > kXpMaxQueryCells ? cells : cells * static_cast<DWORD>(n);
    }
    // The block must answer every cell of the query, no more and no fewer:
    // a shorter block would shift the cells out of their places.
    if (status == kXpDone && cells != c->queryCellCount) {
      XpLog("\t\t*E* FetchCellData: %u cells fetched for %u asked\n", cells, c->queryCellCount);
      status = XpFail(driver, kMsgInternal, kRtFetchCellData);
    }
    // The block starts on its first cell, so the step to the next one is taken only from the
    // second round on.
    for (DWORD i = 0; status == kXpDone && i < c->queryCellCount; ++i) {
      if (i > 0) {
        const int32_t r = sn.SnDataNext(block, 0);
        // Recorded before XpFail is called, so that the failure is raised with the SNAPI result in
        // place; it is cleared again after a good step.
        driver->error.snResult = static_cast<DWORD>(r);
        if (r == SNAPI_FAILURE) status = XpFail(driver, kMsgSnResult, kRtFetchCellData);
        else if (r == SNAPI_ENDOFCELLS) status = XpFail(driver, kMsgInternal, kRtFetchCellData);
        if (status != kXpDone) break;
        driver->error.snResult = 0;
      }
      status = zrdsxpStoreResult(driver, block, 1, i + 1, &results[i]);
    }
    return status;
  });
  XpLog("\n");
  std::free(command);
  return status;
}

}  // namespace

// Resets the pointers along with freeing them, so clearing twice does no harm.
void XpClearQueryState(ConnectEntry *c) {
  if (c == nullptr) return;
  std::free(c->queryContext);
  std::free(c->queryUsing);
  c->queryContext = nullptr;
  c->queryUsing = nullptr;
  c->queryMeasureCategory = 0;
  c->queryMeasure = 0;
  c->queryConnection = 0;
  c->queryCellCount = 0;
}

void zrdsxpLogQueryContext(XpDriver *driver, const DWORD *ids) {
  for (const DWORD *id = ids; id != nullptr && *id != 0; ++id) {
    const char *code = CodeOf(driver, *id);
    if (code != nullptr) XpLog("\t\t%d %s\n", static_cast<int>(*id), code);
    else XpLog("\t\t%d *NOT FOUND*\n", static_cast<int>(*id));
  }
}

// Replaces the stored context. The old one is freed before ids is read, so ids must not point into
// the connection's own queryContext. If several measures are listed, the last one counts.
WORD zrdsxpInitQueryControl(XpDriver *driver, const DWORD *ids) {
  if (driver == nullptr || driver->current == nullptr) return kXpFailed;
  ConnectEntry *c = driver->current;
  XpClearQueryState(c);
  if (ids == nullptr) return kXpDone;
  size_t n = 0;
  while (ids[n] != 0) ++n;
  // The extra zeroed element is the terminator that the loops over queryContext stop at.
  c->queryContext = static_cast<DWORD *>(std::calloc(n + 1, sizeof(DWORD)));
  if (c->queryContext == nullptr) return XpFail(driver, kMsgNoMemory, kRtInitQueryControl);
  std::memcpy(c->queryContext, ids, n * sizeof(DWORD));
  for (size_t i = 0; i < n; ++i) {
    CategoryRec *r = Record(driver, ids[i]);
    if (r == nullptr) {
      // One unknown id drops the whole context, so a partly checked one never stays behind.
      XpClearQueryState(c);
      return XpFail(driver, kMsgBadParameter, kRtInitQueryControl);
    }
    if ((r->category.status & kStatusMeasure) != 0 && r->kind == kCatMeasure) {
      c->queryMeasureCategory = ids[i];
      c->queryMeasure = r->node;
    }
  }
  return kXpDone;
}

// Needs a selected connection, which it does not check, and a results array for the full cross
// product of the axes.
WORD XpRunVQuery(XpDriver *driver, WORD connection, const DWORD *const *axes, ZRDS_RESULT *results) {
  ConnectEntry *c = driver->current;
  c->queryConnection = connection;
  XpLog("\n===== VQuery c%u\n", connection);
  // The context's measure, unless an axis brings one.
  CategoryRec *m = c->queryMeasureCategory != 0 ? Record(driver, c->queryMeasureCategory) : nullptr;
  // Derived afresh for each query from the stored category, because InitControl may have put an
  // axis's measure here the last time.
  c->queryMeasure = m != nullptr ? m->node : 0;
  WORD status = InitControl(driver, axes);
  if (status == kXpDone) status = GenerateLimits(driver, axes);
  if (status == kXpNotFound) {
    // Status 2 is what zrdsxpStoreResult gives a null cell, so missing detail reads as empty cells
    // of a successful query. Only status is written here.
    for (DWORD i = 0; i < c->queryCellCount; ++i) results[i].status = 2;
    status = kXpDone;
  } else if (status == kXpDone) {
    status = FetchCellData(driver, results);
  }
  if (status != kXpDone) XpLog("\t\t*E* zrdsxpVQuery: failure\n");
  std::free(c->queryUsing);
  c->queryUsing = nullptr;
  return status;
}

// Returns kXpDone if a can be reached from b, kXpNotFound if not, and a failure for unknown nodes;
// callers must tell the last two apart.
WORD zrdsxpIsAncestor(XpDriver *driver, WORD a, WORD b) {
  if (driver == nullptr) return kXpFailed;
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (db == nullptr || XpNode(db, a) == nullptr || XpNode(db, b) == nullptr)
    return XpFail(driver, kMsgBadParameter, kRtIsAncestor);
  std::set<WORD> walked;
  return Ancestor(driver, db, a, b, walked);
}

// Sets kind to 1 if the measure is dimensioned by the node itself, 2 if it is reached through the
// dimension in target, 3 if they share a dimension without such a path, 0 if nothing links them.
// The first edge of the measure that fits a case decides. All four return kXpDone.
WORD zrdsxpEvaluateMeasurability(XpDriver *driver, WORD measure, WORD node, WORD *kind, WORD *target) {
  if (driver == nullptr) return kXpFailed;
  DatabaseEntry *db = XpCurrentDatabase(driver);
  const XpVarNodeEntry *v = XpVar(db, measure);
  const XpDimNodeEntry *n = XpNode(db, node);
  if (measure == 0 || node == 0 || kind == nullptr || target == nullptr || v == nullptr || n == nullptr)
    return XpFail(driver, kMsgBadParameter, kRtEvaluateMeasurability);
  *kind = 0;
  *target = 0;
  for (const XpEdge *e = v->firstEdge; e != nullptr; e = e->next) {
    const WORD d = e->adjacent;
    const XpDimNodeEntry *dn = XpNode(db, d);
    if (dn == nullptr) continue;
    if (d == node) {
      *kind = 1;
      return kXpDone;
    }
    // Both are levels of the same dimension. The walk starts at the measure's level d, so kind 2
    // means the node lies above it and its values can be rolled up from d.
    if (n->type == kNodeXpDim && dn->zrDimNode != 0 && dn->zrDimNode == n->zrDimNode) {
      const WORD r = zrdsxpIsAncestor(driver, node, d);
      if (r == kXpFailed) return XpFail(driver, kMsgInternal, kRtEvaluateMeasurability);
      *kind = r == kXpDone ? 2 : 3;
      *target = d;
      return kXpDone;
    }
    // Here the node is the dimension that d belongs to, so no walk is needed.
    if (n->type == kNodeZrDim && dn->zrDimNode == node) {
      *kind = 2;
      *target = d;
      return kXpDone;
    }
  }
  return kXpDone;
}

// Types without a case of their own fall back to TOTAL. The routine number is the caller's, so a
// failure is reported under the caller.
WORD zrdsxpRollupTypeToXpOpStr(XpDriver *driver, WORD routine, WORD type, WORD length, char *buffer) {
  if (driver == nullptr) return kXpFailed;
  if (buffer == nullptr) return XpFail(driver, kMsgBadParameter, routine);
  const char *op = "TOTAL";
  switch (type) {
    case 2: op = "COUNT"; break;
    case 4: op = "SMALLEST"; break;
    case 5: op = "LARGEST"; break;
    case 6: op = "ANY"; break;
    case 7: op = "ALL"; break;
    case 10: op = "AVERAGE"; break;
    case 14: op = "VARIANCE"; break;
    case 15: op = "STDDEV"; break;
    default: break;
  }
  // Compares with >= to keep room for the NUL: TOTAL needs a length of 6, and a length of 0 fails
  // for every operator.
  if (std::strlen(op) >= length) return XpFail(driver, kMsgBufferTooSmall, routine);
  std::strcpy(buffer, op);
  return kXpDone;
}

// Status tells the reader what to expect: 1 a value, 2 null, 6 a type not handled. The value is
// written only for 1. An unhandled type still returns kXpDone, so one such cell does not end the
// query. A cell number of 0 leaves the number out of the log.
WORD zrdsxpStoreResult(XpDriver *driver, WORD block, WORD field, DWORD cell, ZRDS_RESULT *result) {
  if (driver == nullptr) return kXpFailed;
  if (result == nullptr) return XpFail(driver, kMsgBadParameter, kRtStoreResult);
  if (cell != 0) XpLog("#%u: ", cell);
  const auto &sn = XpSnapi();
  result->reserved = 0;
  result->scale = 0;
  if (sn.SnDataFieldHasValue(block, field)) {
    switch (sn.SnDataFieldTypeCurrent(block, field)) {
      case SNAPI_TYPE_SHORT:
      case SNAPI_TYPE_INTEGER:
        result->status = 1;
        result->valueType = 1;
        // The integer may cover only part of the value, so the rest is cleared rather than left
        // with old bytes.
        std::memset(result->value.bytes, 0, sizeof result->value.bytes);
        result->value.intValue = sn.SnDataFieldLong(block, field);
        XpLog("%-9d ", result->value.intValue);
        break;
      case SNAPI_TYPE_SINGLE:
        result->status = 1;
        result->valueType = 3;
        result->value.doubleValue = static_cast<double>(sn.SnDataFieldSingle(block, field));
        XpLog("%-12.2f ", result->value.doubleValue);
        break;
      case SNAPI_TYPE_DOUBLE:
        result->status = 1;
        result->valueType = 3;
        result->value.doubleValue = sn.SnDataFieldDouble(block, field);
        XpLog("%-12.2f ", result->value.doubleValue);
        break;
      default:
        result->status = 6;
        XpLog("\n\t\t*W* unhandled datatype detected\n\t\t");
        break;
    }
  } else {
    result->status = 2;
    result->valueType = 0;
    XpLog("NULL ");
  }
  return kXpDone;
}

}  // namespace xp
