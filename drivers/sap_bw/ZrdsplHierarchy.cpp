// Member navigation over the schema rowsets: the restrictions that select a
// member's relatives, the hierarchies of a dimension with their root
// categories, child counts, and the root categories found by unique name.
#include <strings.h>

#include <algorithm>
#include <new>

#include "ZrdsplDatabase.h"
#include "ZrdsplDriver.h"
#include "ZrdsplSchema.h"

using namespace vqole;

namespace {

constexpr char kModule[] = "zrdsplmi";
constexpr WORD kHierarchiesForRestrictions = 128;
// Restrictions are numbered from 1, so the count passed for a MEMBERS rowset has to reach the
// highest number in use: kTreeOp is 12, and so is this.
constexpr ULONG kMemberRestrictions = 12;
constexpr ULONG kHierarchyRestrictions = 6;
// MEMBERS restriction numbers.
constexpr ULONG kCubeName = 3, kDimensionName = 4, kHierarchyName = 5, kLevelNumber = 7, kMemberName = 9,
                kTreeOp = 12;
// Status bits of a hierarchy's root category.
constexpr DWORD kStatusTime = 0x1, kStatusNoAllMember = 0x200, kStatusRootBits = 0x10000 | 0x20000 | 0x40000,
                kStatusResolved = 0x100000;

// Ignores case. It serves only to recognise the default hierarchy; the searches by unique name at
// the end compare exactly.
bool SameText(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// Counts the rows of a MEMBERS rowset for m_GetHierarchyChildren and m_CountMemberChildren.
// Neither m_pIDBSchemaRowset nor count is tested here, so callers must check both first. After a
// failure part way, count still holds the rows seen so far and has to be discarded. The three
// numbers only tell the log which provider call failed.
HRESULT CZRDSPLDatabase::CountMemberRows(CZRDSPLRestrictions &restrictions, WORD *count, int getLine, int nextLine,
                                         int releaseLine) {
  *count = 0;
  // The start time is process-wide state. The callers' zrdsplLogTiming measures from here, so the
  // time logged covers the rowset and the fetching of its rows.
  zrdsplStartClock();
  HRESULT hr = m_pIDBSchemaRowset->GetRowset(nullptr, MDSCHEMA_MEMBERS, restrictions.cRestrictions,
                                             restrictions.pRgRestrictions.get(), IID_IRowset, 0, nullptr,
                                             reinterpret_cast<IUnknown **>(m_pIRowset.Put()));
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, getLine,
                        "m_pIDBSchemaRowset->GetRowset( NULL , MDSCHEMA_MEMBERS , prestrict.cRestrictions , "
                        "prestrict.pRgRestrictions , IID_IRowset , 0 , NULL , (IUnknown **) &m_pIRowset)");
    m_pIRowset.Reset();
    return hr;
  }
  // Row handles are counted, never read.
  for (;;) {
    // Both are set afresh for each chunk. A null rows pointer makes the provider allocate the
    // handle array, which then has to be freed here with CoTaskMemFree.
    DBCOUNTITEM obtained = 0;
    HROW *rows = nullptr;
    hr = m_pIRowset->GetNextRows(0, 0, NUMROWS_CHUNK, &obtained, &rows);
    if (FAILED(hr)) {
      zrdsplLogFailedCall(kModule, nextLine, "m_pIRowset->GetNextRows( NULL, 0, NUMROWS_CHUNK, &cRowsObtained, &rghRows )");
      break;
    }
    // No rows obtained marks the end of the rowset. GetNextRows reports that with a success code
    // other than S_OK, so hr is set back to plain success for the caller.
    if (obtained == 0) {
      CoTaskMemFree(rows);
      hr = S_OK;
      break;
    }
    // A count past the 16 bits of the interface stays at the most it holds.
    *count = static_cast<WORD>(std::min<DWORD>(DWORD{*count} + obtained, 0xFFFF));
    // The handles go back to the provider before the next chunk is fetched, and their array is
    // freed even when the release fails.
    hr = m_pIRowset->ReleaseRows(obtained, rows, nullptr, nullptr, nullptr);
    CoTaskMemFree(rows);
    if (FAILED(hr)) {
      zrdsplLogFailedCall(kModule, releaseLine, "m_pIRowset->ReleaseRows(cRowsObtained, rghRows, NULL, NULL, NULL)");
      break;
    }
  }
  // Reached after success and after a failed fetch or release alike, so the member rowset does not
  // outlive the count.
  m_pIRowset.Reset();
  return hr;
}

// Fills in the restrictions that select a member's relatives, as told by m_nTreeOp, which the
// caller sets beforehand. The member and its dimension must both be in the caches. Returns 0, or 3
// on failure. For the root category of a dimension with operator 1 or 8 it also lists the
// hierarchies, which can send schema requests of its own and changes the dimension's root member
// fields.
WORD CZRDSPLDatabase::m_SetRestrictions(DWORD memberId, CZRDSPLRestrictions *restrictions) {
  CZRDSPLDepth depth(m_pDriver);
  int d = m_pDriver ? m_pDriver->Depth() : 0;
  zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, ">>> SetRestrictions for Member %d\n", static_cast<int>(memberId));
  auto member = m_pMapCatId.find(memberId);
  if (member == m_pMapCatId.end() || !member->second || !restrictions) return 3;
  const CZRDSPLObject &object = *member->second;
  if (m_strCube.empty()) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* SetRestrictions:  Database name is empty\n");
    return 3;
  }
  DWORD dimensionId = object.m_rec.dimensionId;
  auto dimension = m_pMapDimId.find(dimensionId);
  if (dimension == m_pMapDimId.end() || !dimension->second) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Dimension #%.3d is not in the cache", static_cast<int>(dimensionId));
    return 3;
  }
  CZRDSPLDimension &dim = *dimension->second;
  WORD op = restrictions->m_nTreeOp;
  bool dimensionRoot = object.m_nKind == ZRDSPL_KIND_DIMENSION;
  try {
    std::string rootMember, defaultHierarchy;
    bool haveHierarchy = false;
    // The root category of a dimension names no hierarchy, so these two operators are narrowed to
    // the default one. In other cases no hierarchy restriction is set.
    if ((op == 1 || op == 8) && dimensionRoot) {
      WORD n = 0;
      HierarchyList list;
      if (m_GetHierarchyList(dimensionId, kHierarchiesForRestrictions, &n, &list) != 0) {
        zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Failed to retrieve a hierarchy list for object #%d\n",
                      static_cast<int>(memberId));
        return 3;
      }
      if (n == 0 || list.empty()) {
        zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* No hierarchies found for object #%d\n", static_cast<int>(memberId));
        return 3;
      }
      // A list just read from the provider has a default, because m_GetHierarchyList marks the
      // first hierarchy when no name matches.
      const CZRDSPLHierarchy *chosen = nullptr;
      for (const auto &h : list)
        if (h && h->m_bDefault) {
          chosen = h.get();
          break;
        }
      if (!chosen) {
        zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* No default hierarchy found for object #%d\n",
                      static_cast<int>(memberId));
        return 3;
      }
      // The All member is the root of the hierarchy when there is one; otherwise the default
      // member takes its place. The flag set here decides the level number further down.
      if (!chosen->ALL_MEMBER.empty()) {
        rootMember = chosen->ALL_MEMBER;
        dim.m_bHasAllMember = 1;
      } else {
        zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "\t*W* Empty all member name in hierarchy for object #%d\n",
                      static_cast<int>(memberId));
        rootMember = chosen->DEFAULT_MEMBER;
        dim.m_bHasAllMember = 0;
      }
      // A root member recorded earlier is kept, while m_bHasAllMember is set anew on each pass.
      if (dim.m_strRootMember.empty()) dim.m_strRootMember = rootMember;
      defaultHierarchy = chosen->HIERARCHY_UNIQUE_NAME;
      haveHierarchy = true;
    }

    std::string value;
    // For the root of a dimension this name is used only when its level number is not 0; at level
    // 0 the level restriction below takes its place. An operator other than 1, 2, 4 or 8 returns 0
    // with the restrictions untouched.
    if (op == 1 && dimensionRoot) value = rootMember;
    else if (op == 1 || op == 2 || op == 4 || op == 8) value = object.m_strUniqueName;
    else return 0;

    // The chain stops at the first text that cannot be set, and a failure here or in the branches
    // below ends in the one error path that follows.
    bool ok = restrictions->SetText(kCubeName, m_strCube) &&
              restrictions->SetText(kDimensionName, dim.DIMENSION_UNIQUE_NAME) &&
              (!haveHierarchy || restrictions->SetText(kHierarchyName, defaultHierarchy));
    if (ok && op == 1 && dimensionRoot && object.m_nLevelNumber == 0) {
      // The top members of the default hierarchy: under the All member, or
      // the top level when there is none.
      ok = restrictions->SetNumber(kLevelNumber, VT_UI4, dim.m_bHasAllMember ? 1 : 0);
    } else if (ok) {
      // Here the relatives are chosen by a member name and an operator together. With operator 1,
      // for instance, the rows are the children of the member named in value.
      ok = restrictions->SetText(kMemberName, value) && restrictions->SetNumber(kTreeOp, VT_I4, op);
    }
    if (!ok) {
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Memory allocation failure in m_SetRestrictions");
      return 3;
    }
    // Set last, so a failure above leaves the count as the caller had it.
    restrictions->cRestrictions = kMemberRestrictions;
    return 0;
  } catch (const std::bad_alloc &) {
    zrdsplLogHResult(E_OUTOFMEMORY, "\n\t*E* Memory allocation failure in m_SetRestrictions\n");
    return 3;
  }
}

// Hands out up to `maximum` hierarchies of a dimension as records the caller owns. The first
// successful call reads them from the provider and makes a cached record and a root category for
// each; later calls answer from the cache. Returns 0, or 3 when the dimension is not cached, the
// maximum is 0, the provider has no hierarchies or a step fails.
WORD CZRDSPLDatabase::m_GetHierarchyList(DWORD dimensionId, WORD maximum, WORD *count, HierarchyList *hierarchies) {
  CZRDSPLDepth depth(m_pDriver);
  CZRDSPLCallTimer timer(m_pDriver, ZRDSPL_ROW_GET_HIERARCHY_LIST);
  int d = m_pDriver ? m_pDriver->Depth() : 0;
  zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, ">>> GetHierarchyList for dimension %d\n", static_cast<int>(dimensionId));
  auto fail = [&] {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Dimension #%.3d is not in the cache", static_cast<int>(dimensionId));
    return WORD{3};
  };
  if (!count || !hierarchies) return fail();
  *count = 0;
  hierarchies->clear();
  auto found = m_pMapDimId.find(dimensionId);
  if (maximum == 0 || found == m_pMapDimId.end() || !found->second) return fail();
  CZRDSPLDimension &dim = *found->second;

  try {
    // A filled map answers without a provider request. The cache keeps its own records and the
    // caller gets separate ones: with 5 cached and a maximum of 3, three copies are made and the
    // count is 3.
    if (!dim.m_pMapHierarchyId.empty()) {
      // Only as many records as are handed out are counted.
      for (const auto &[id, cached] : dim.m_pMapHierarchyId) {
        if (hierarchies->size() >= maximum) break;
        auto copy = std::make_unique<CZRDSPLHierarchy>();
        zrdsplCopyObject(copy.get(), cached.get(), ZRDSPL_TYPE_HIERARCHY);
        hierarchies->push_back(std::move(copy));
      }
      *count = static_cast<WORD>(hierarchies->size());
      return 0;
    }

    CZRDSPLRestrictions restrictions;
    // A restriction that cannot be set is treated as lack of memory and goes through the handler
    // at the end, which empties the outputs.
    if (!restrictions.SetText(kCubeName, m_strCube) || !restrictions.SetText(kDimensionName, dim.DIMENSION_UNIQUE_NAME))
      throw std::bad_alloc();
    restrictions.cRestrictions = kHierarchyRestrictions;
    WORD n = 0;
    RecordList rows;
    if (FAILED(m_GetMemberRowset(MDSCHEMA_HIERARCHIES, &restrictions, maximum, &n, &rows))) {
      zrdsplLogFailedCall(kModule, 926,
                          "m_GetMemberRowset( MDSCHEMA_HIERARCHIES , &prestrict , max_no_hier , no_hier , (void **) "
                          "&pHierarchy )");
      return fail();
    }
    if (rows.empty()) {
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* in m_GetHierarchyList: no hierarchies were found for the dimension %s\n",
                    dim.DIMENSION_UNIQUE_NAME.c_str());
      return fail();
    }

    // Everything is made first and enters the cache together, so a failure
    // part way leaves no partial hierarchy list behind to be answered later.
    struct Made {
      // The one id is the key in both m_pMapHierarchyId and m_pMapCatId. m_FindHierarchyRoot
      // depends on this, as it looks up the root category with the id of the hierarchy.
      DWORD id;
      std::unique_ptr<CZRDSPLHierarchy> cached;
      std::unique_ptr<CZRDSPLObject> root;
    };
    std::vector<Made> made;
    HierarchyList out;
    bool anyDefault = false;
    for (auto &row : rows) {
      std::unique_ptr<CZRDSPLHierarchy> h(dynamic_cast<CZRDSPLHierarchy *>(row.release()));
      if (!h) return fail();
      DWORD id = TakeObjectId();
      // Each hierarchy has two records: `cached` stays with the dimension and `h` goes to the
      // caller. The copy is made before the fields below are filled in, so each of them must be
      // assigned to both.
      auto cached = std::make_unique<CZRDSPLHierarchy>();
      zrdsplCopyObject(cached.get(), h.get(), ZRDSPL_TYPE_HIERARCHY);
      if (SameText(h->HIERARCHY_UNIQUE_NAME, dim.DEFAULT_HIERARCHY)) {
        cached->m_bDefault = h->m_bDefault = 1;
        anyDefault = true;
      }
      cached->m_nDimensionId = h->m_nDimensionId = dimensionId;
      cached->m_nHierarchyId = h->m_nHierarchyId = id;

      auto root = std::make_unique<CZRDSPLObject>();
      root->m_nKind = ZRDSPL_KIND_HIERARCHY;
      root->m_rec.id = id;
      root->m_rec.dimensionId = dimensionId;
      root->m_rec.levelId = 0;
      root->m_rec.reserved = 0;
      root->m_rec.childCount = 0;
      root->m_rec.stepchildCount = 0;
      root->m_rec.parentCount = 1;
      root->m_rec.stepparentCount = 0;
      // Worked example: from a status of 0, a dimension of type 1 gives 0x1, the root bits make it
      // 0x70001, and a hierarchy without an All member ends at 0x70201. The resolved bit is
      // cleared whatever it was.
      DWORD status = root->m_rec.status;
      if (dim.DIMENSION_TYPE == 1) status |= kStatusTime;
      status = (status | kStatusRootBits) & ~kStatusResolved;
      root->m_strHierarchyUniqueName = h->HIERARCHY_UNIQUE_NAME;
      root->m_strUniqueName = h->HIERARCHY_UNIQUE_NAME;
      root->m_strCaption = h->HIERARCHY_CAPTION;
      root->m_nLevelNumber = 0;
      zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "\tHierarchy #%-d Name: %s\n", static_cast<int>(id),
                    h->HIERARCHY_UNIQUE_NAME.c_str());

      WORD children = 0;
      // For this provider the cardinality already read with the hierarchy is used as the child
      // count, which saves a MEMBERS rowset for each hierarchy. Others have their top members
      // counted.
      if (m_strProvider == "MDRMSAP") {
        children = static_cast<WORD>(h->HIERARCHY_CARDINALITY);
      } else if (m_GetHierarchyChildren(h.get(), &children) != 0) {
        zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Can't retrieve the children of the hierarchy %s\n",
                      h->HIERARCHY_UNIQUE_NAME.c_str());
        // A failed count does not fail the list. The hierarchy is kept with no children, and a
        // partial count left by the failed call is dropped.
        children = 0;
      }
      root->m_rec.childCount = children;
      if (h->ALL_MEMBER.empty()) status |= kStatusNoAllMember;
      else status &= ~kStatusNoAllMember;
      root->m_rec.status = status;

      CZRDSPLPropertyText *text = zrdsplCreatePropertyText(m_strProvider);
      if (!text) throw std::bad_alloc();
      CZRDSPLPropertyTextRef ref(text);
      // The command source is handed over before m_Initialize runs. The cached record and the
      // caller's record then refer to the same text object.
      text->m_SetCommandSource(m_pIDBCreateCommand);
      if (text->m_Initialize(m_strServer.c_str(), dim, *h, m_pDriver) != 0) return fail();
      cached->m_pPropertyText = ref;
      h->m_pPropertyText = ref;

      out.push_back(std::move(h));
      made.push_back({id, std::move(cached), std::move(root)});
    }
    if (!anyDefault) {
      // The provider named no default, or one the dimension does not have:
      // the first hierarchy in rowset order stands in.
      made.front().cached->m_bDefault = 1;
      // `out` and `made` are filled in step, so their first entries are the same hierarchy. Both
      // have one, because an empty rowset was turned away above.
      out.front()->m_bDefault = 1;
      // The name is written back so that the dimension agrees with the record marked as its
      // default.
      dim.DEFAULT_HIERARCHY = out.front()->HIERARCHY_UNIQUE_NAME;
    }
    for (Made &m : made) {
      // The name has to be read from the root before the next statement moves the root away. An
      // entry already stored under this name is replaced.
      m_pMapUniqueName[m.root->m_strUniqueName] = ZRDSPL_NAME_ENTRY{m.id, ZRDSPL_KIND_HIERARCHY};
      m_pMapCatId[m.id] = std::move(m.root);
      dim.m_pMapHierarchyId[m.id] = std::move(m.cached);
    }
    *count = static_cast<WORD>(out.size());
    *hierarchies = std::move(out);
    return 0;
  } catch (const std::bad_alloc &) {
    zrdsplLogHResult(E_OUTOFMEMORY, "\n\t*E* Memory allocation failure in m_GetHierarchyList\n");
    // Both outputs are emptied, so the caller gets no part of a list along with the failure code.
    hierarchies->clear();
    *count = 0;
    return fail();
  }
}

// Counts the top members of one hierarchy: those below its All member, or those of the first level
// when it has none. Returns 0, or 3 on failure, when the count may be partial and
// m_GetHierarchyList puts 0 in its place.
WORD CZRDSPLDatabase::m_GetHierarchyChildren(const CZRDSPLHierarchy *hierarchy, WORD *count) {
  CZRDSPLDepth depth(m_pDriver);
  CZRDSPLCallTimer timer(m_pDriver, ZRDSPL_ROW_GET_HIERARCHY_CHILDREN);
  int d = m_pDriver ? m_pDriver->Depth() : 0;
  auto fail = [&] {
    m_pIRowset.Reset();
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* Unable to count the children in m_GetHierarchyChildren");
    return WORD{3};
  };
  if (count) *count = 0;
  if (!hierarchy) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Hierarchy is NULL in m_GetHierarchyChildren");
    return fail();
  }
  // CountMemberRows uses both of these without a test, so they are checked before it is called.
  if (!count || !m_pIDBSchemaRowset) return fail();
  zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, ">>> GetHierarchyChildren for Hierarchy %s\n",
                hierarchy->HIERARCHY_UNIQUE_NAME.c_str());
  try {
    CZRDSPLRestrictions restrictions;
    // The All member occupies level 0 alone, so its children are the members of level 1. Without
    // an All member the top members are themselves at level 0. m_SetRestrictions follows the same
    // rule for the root of a dimension.
    if (!restrictions.SetText(kCubeName, hierarchy->CUBE_NAME) ||
        !restrictions.SetText(kDimensionName, hierarchy->DIMENSION_UNIQUE_NAME) ||
        !restrictions.SetText(kHierarchyName, hierarchy->HIERARCHY_UNIQUE_NAME) ||
        !restrictions.SetNumber(kLevelNumber, VT_UI4, hierarchy->ALL_MEMBER.empty() ? 0 : 1)) {
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* Unable to allocate a memory in m_GetHierarchyChildren\n");
      return fail();
    }
    restrictions.cRestrictions = kMemberRestrictions;
    if (FAILED(CountMemberRows(restrictions, count, 1257, 1272, 1278))) return fail();
  } catch (const std::bad_alloc &) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* Unable to allocate a memory in m_GetHierarchyChildren\n");
    return fail();
  }
  zrdsplLogTiming(d, "\t*T* IDBSchemaRowset(GetHierarchyChildren)", 0);
  return 0;
}

// Counts the direct children of a cached member by letting m_SetRestrictions choose the rows and
// CountMemberRows count them. Returns 0 with the count, or 3 with a count of 0 when the request
// fails.
WORD CZRDSPLDatabase::m_CountMemberChildren(DWORD memberId, WORD *count) {
  CZRDSPLDepth depth(m_pDriver);
  CZRDSPLCallTimer timer(m_pDriver, ZRDSPL_ROW_COUNT_MEMBER_CHILDREN);
  int d = m_pDriver ? m_pDriver->Depth() : 0;
  zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, ">>> CountMemberChildren for Member %d\n", static_cast<int>(memberId));
  if (!count) return 3;
  *count = 0;
  if (!m_pMapCatId.count(memberId)) return 3;
  HRESULT hr = E_FAIL;
  try {
    CZRDSPLRestrictions restrictions;
    // m_SetRestrictions picks its restrictions by this operator, so it is set before that call; 1
    // asks for children.
    restrictions.m_nTreeOp = 1;
    if (m_SetRestrictions(memberId, &restrictions) != 0 || !m_pIDBSchemaRowset) return 3;
    hr = CountMemberRows(restrictions, count, 1381, 1396, 1402);
  } catch (const std::bad_alloc &) {
    // Running out of memory becomes an HRESULT here, so it takes the same logging and clean-up
    // path as a provider failure.
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) {
    m_pIRowset.Reset();
    zrdsplLogHResult(hr, "*E*");
    *count = 0;
    return 3;
  }
  zrdsplLogTiming(d, "\t*T* c%d IDBSchemaRowset(#%d)", 2, LogConnection(), static_cast<int>(memberId));
  zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "\t*I* No. of Children for Member [%d] = %d\n", static_cast<int>(memberId),
                static_cast<int>(*count));
  return 0;
}

// ---------------------------------------------------------------- roots by name

WORD CZRDSPLDatabase::FindRoot(DWORD id, ZRDS_CATEGORY *category) {
  // An entry holding null counts as not found, like an absent id, and gives 2. The record is
  // copied out, and a null category turns the call into a mere test of existence.
  auto object = m_pMapCatId.find(id);
  if (object == m_pMapCatId.end() || !object->second) return 2;
  if (category) *category = object->second->m_rec;
  return 0;
}

// The key of a dimension is also the id of its root category, so a match by name leads straight to
// FindRoot. The unnamed number is not used.
WORD CZRDSPLDatabase::m_FindDimensionRoot(const std::string &name, DWORD, ZRDS_CATEGORY *category) {
  for (const auto &[id, dim] : m_pMapDimId)
    if (dim && dim->DIMENSION_UNIQUE_NAME == name) return FindRoot(id, category);
  return 2;
}

// Searches only the hierarchies that m_GetHierarchyList has already cached and does not load them,
// so the answer is 2 for a dimension not yet listed.
WORD CZRDSPLDatabase::m_FindHierarchyRoot(const std::string &name, DWORD dimensionId, ZRDS_CATEGORY *category) {
  auto dim = m_pMapDimId.find(dimensionId);
  if (dim == m_pMapDimId.end() || !dim->second) return 2;
  for (const auto &[id, h] : dim->second->m_pMapHierarchyId)
    if (h && h->HIERARCHY_UNIQUE_NAME == name) return FindRoot(id, category);
  return 2;
}

// Level ids serve as category ids too. The search is not limited to one dimension, and the first
// level in map order with this exact name is taken.
WORD CZRDSPLDatabase::m_FindLevelRoot(const std::string &name, DWORD, ZRDS_CATEGORY *category) {
  for (const auto &[id, level] : m_pMapLevelId)
    if (level && level->LEVEL_UNIQUE_NAME == name) return FindRoot(id, category);
  return 2;
}
