#include "CalculationCensus.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "AxisNest.h"
#include "CatExp.h"
#include "CustomSets.h"
#include "Entity.h"
#include "EntityStore.h"
#include "MessageText.h"
#include "NestingGroup.h"
#include "PrivateHeap.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "StandardReporting.h"
#include "TreeMember.h"
#include "XMLDocument.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"

namespace {

// Each member of the grid's axes with its axis.
void ForEachMember(CZRDatagrid &grid, const std::function<void(int, CTreeMember *)> &visit) {
  CReportAxes *pAxes = grid.GetAxes();
  for (int axis = 0; pAxes && axis < 3; ++axis) {
    CReportAxis *pAxis = pAxes->GetAxis(axis);
    for (CAxisNest *pNest = pAxis ? pAxis->GetFirstNest() : nullptr; pNest; pNest = pNest->m_pNextNest)
      for (CNestingGroup *pGroup = pNest->m_pInnermost; pGroup; pGroup = pGroup->m_pNextGroup)
        for (CTreeMember *p = pGroup->m_pFirstRoot; p; p = p->NextInPreOrder())
          if (p->m_pCategory) visit(axis, p);
  }
}

// The key of a member computed from others, a set's calculation included;
// null for a category's own.
CZRRawBuffer *CalculationKey(CTreeMember *pMember) {
  CZRByteStream *pKey = pMember->GetOwnKey();
  DWORD id = 0;
  if (!pKey || pKey->GetLength() == 0 || (IsSingleCategoryStream(pKey) && GetSingleCategoryId(pKey, id)))
    return nullptr;
  return dynamic_cast<CZRRawBuffer *>(pKey);
}

// The place a reader left for a set: a member of no category, computing
// nothing.
BOOL IsPlace(CTreeMember *pMember) {
  return !pMember->GetCubeId() && !CalculationKey(pMember) && !pMember->m_pCategory->m_nSetEntry;
}

// The element writer's view of the name pool, for a form that is only read.
class CUnsavedNames : public CCatExpNames {
public:
  void RegisterCategoryId(DWORD) override {}
  void RegisterExpression(CZRByteStream &) override {}
  BOOL MapRefId(DWORD &) const override { return FALSE; }
  CZRCategoryExpression *ResolveReference(const char *) override { return nullptr; }
};

// The stream's element under `scratch`, as a save writes it; FALSE where no
// element holds it.
BOOL WriteUnsaved(CZRRawBuffer &stream, CXMLElement &scratch) {
  scratch.SetName("forms");
  CUnsavedNames names;
  try {
    WriteCatExp(stream, &scratch, names);
  } catch (const CString &) {
    return FALSE;
  }
  return TRUE;
}

constexpr size_t kLongestDescription = 100;

// The names joined by ", ", cut short past a few.
std::string JoinNames(const std::vector<std::string> &names) {
  std::string text;
  for (const std::string &name : names) {
    if (text.size() > kLongestDescription) return text + ", ...";
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

const char *OperationName(const char *pszCode, BOOL &bInfix) {
  static const char *const kInfix[] = {"+", "-", "*", "/", "^", "%"};
  for (const char *pszInfix : kInfix)
    if (std::strcmp(pszCode, pszInfix) == 0) {
      bInfix = TRUE;
      return pszInfix;
    }
  bInfix = FALSE;
  static const std::pair<const char *, const char *> kNames[] = {
      {"M", "max"},         {"m", "min"},        {"a", "average"},        {"G", "group"},
      {"A", "accumulation"}, {"p", "percent of base"}, {"P", "accumulated percent of base"},
      {"t", "growth"},      {"U-", "negative"},  {"share_of", "share of"},
  };
  for (const auto &[code, name] : kNames)
    if (std::strcmp(pszCode, code) == 0) return name;
  return pszCode;
}

// A cube category by its label, else its id.
std::string CubeLabel(CZRDatagrid &grid, DWORD id) {
  CCategoryProxy category;
  category.SetEntity(grid.GetLoader()->GetCategory(id, TRUE));
  const char *pszLabel = category.HasEntity() ? category.GetText(kTextKindDimensionLabel) : nullptr;
  return pszLabel && *pszLabel ? std::string(pszLabel) : std::to_string(id);
}

// An operand as the report names it: a category by its label, another
// expression by its id, a constant by its value; an operation inside the
// top one is left out.
std::string OperandName(CZRDatagrid &grid, const CXMLElement &operand) {
  const char *pszName = operand.GetName().GetString();
  if (std::strcmp(pszName, "Const") == 0) return operand.GetAttribute("Value", "");
  if (std::strcmp(pszName, "Ref") != 0) return "(...)";
  const char *pszRef = operand.GetAttribute("RefId", "");
  DWORD id = 0;
  return ParseDecimalId(pszRef, id) ? CubeLabel(grid, id) : pszRef;
}

}  // namespace

CCalculationCensus::CCalculationCensus(CZRDatagrid &grid, CStandardReporting *pSets) : m_grid(grid) {
  CCurrentHeapScope scope(grid.GetHeap());
  // The members each set placed, by the set's entry.
  std::map<const CTreeMember *, BYTE> inSets;
  if (pSets)
    for (int i = 0; i < pSets->GetCount(); ++i)
      for (CTreeMember *p : pSets->GetSet(i)->m_members) inSets.emplace(p, BYTE(pSets->GetSet(i)->GetQueryKey() + 1));
  // The places no set filled, by their entry: a set whose key names no
  // saved query was not kept, and its place stands for it.
  std::map<const CTreeMember *, BYTE> places;
  CArray<CZRDatagrid::SubsetLocation, CZRDatagrid::SubsetLocation> &locations = grid.GetSubsetLocations();
  for (int i = 0; i < locations.GetSize(); ++i)
    if (locations[i].nQueryKey > 0 && locations[i].nQueryKey <= 256)
      places.emplace(locations[i].pMember, BYTE(locations[i].nQueryKey));
  std::set<std::tuple<int, DWORD, BOOL>> seen;
  ForEachMember(grid, [&](int axis, CTreeMember *p) {
    ++m_nMembers[axis];
    CZRRawBuffer *pStream = CalculationKey(p);
    if (pStream && p->HoldsCalculation()) {
      if (!m_noted.count(pStream->GetSerialId()))
        m_noted[pStream->GetSerialId()] = new CZRCategoryExpression(p->m_pCategory->GetExpression());
      return;
    }
    BYTE entry = p->m_pCategory->m_nSetEntry;
    if (auto found = inSets.find(p); !entry && found != inSets.end()) entry = found->second;
    const BOOL bCalculation = pStream != nullptr;
    const DWORD id = bCalculation ? pStream->GetSerialId() : p->GetCubeId();
    if (auto found = places.find(p); !id && found != places.end() && IsPlace(p)) {
      if (seen.emplace(axis, found->second, 2).second)
        m_rows.push_back({axis, 0, FALSE, found->second, "", FALSE, TRUE});
      return;
    }
    // A calculation is one wherever it stands; a category one per axis.
    if (!id || !seen.emplace(bCalculation ? -1 : axis, id, bCalculation).second) return;
    // A category's label is the cube's, asked for only if it goes; a set's
    // rows are few, and may carry labels of their own.
    const char *pszLabel = entry ? p->GetLabel(0) : nullptr;
    m_rows.push_back({axis, id, bCalculation, entry, pszLabel ? pszLabel : "",
                      entry && bCalculation && HoldsUnsavableCalculation(p), FALSE});
  });
}

CCalculationCensus::~CCalculationCensus() {
  CCurrentHeapScope scope(m_grid.GetHeap());
  for (auto &[serial, pExpression] : m_noted) delete pExpression;
}

int CCalculationCensus::WarnOfDropped(const char *pszWhat, const Reasons &why) {
  std::set<DWORD> calculations;
  std::set<std::pair<int, DWORD>> categories;
  std::set<int> places;
  int members[3] = {0, 0, 0};
  ForEachMember(m_grid, [&](int axis, CTreeMember *p) {
    ++members[axis];
    if (CZRRawBuffer *pStream = CalculationKey(p))
      calculations.insert(pStream->GetSerialId());
    else if (DWORD id = p->GetCubeId())
      categories.emplace(axis, id);
    else if (IsPlace(p))
      places.insert(axis);
  });
  int count = 0;
  auto warn = [&](const std::string &text, const char *pszWhy) {
    ReportWarning((std::string(pszWhat) + " " + text + ": " + pszWhy).c_str());
    ++count;
  };
  for (auto &[serial, pExpression] : m_noted) {
    CZRRawBuffer *pStream = pExpression->GetStream();
    if (!calculations.count(serial) && pStream) warn("drops " + Describe(m_grid, *pStream), why.pszCalculation);
  }
  auto shown = [&](const Row &row) {
    if (row.bPlaceholder) return places.count(row.axis) > 0;
    return row.bCalculation ? calculations.count(row.id) > 0 : categories.count({row.axis, row.id}) > 0;
  };
  // A set is named once by the rows it loses, in the order it showed them;
  // its calculations no saved expression holds once more, for their why.
  std::vector<BYTE> sets;
  for (const Row &row : m_rows)
    if (row.setEntry && !shown(row) && std::find(sets.begin(), sets.end(), row.setEntry) == sets.end())
      sets.push_back(row.setEntry);
  for (BYTE entry : sets)
    for (BOOL bUnsavable : {FALSE, TRUE}) {
      std::vector<std::string> labels;
      BOOL bPlace = FALSE;
      for (const Row &row : m_rows) {
        if (row.setEntry != entry || row.bUnsavable != bUnsavable || shown(row)) continue;
        if (row.bPlaceholder)
          bPlace = TRUE;
        else
          labels.push_back(!row.label.empty()   ? row.label
                          : row.bCalculation ? "a calculation without a label"
                                             : CubeLabel(m_grid, row.id));
      }
      if (bPlace)
        warn("drops the set of QueryKey " + std::to_string(entry - 1), why.pszUnqueriedSet);
      if (!labels.empty())
        warn("drops the set " + JoinNames(labels), bUnsavable ? why.pszSetCalculation : why.pszSet);
    }
  for (const Row &row : m_rows)
    if (!row.setEntry && !row.bCalculation && !shown(row)) warn("drops " + CubeLabel(m_grid, row.id), why.pszCategory);
  static const char *const kAxes[] = {"rows", "columns", "layers"};
  for (int axis = 0; axis < 3; ++axis)
    if (m_nMembers[axis] && !members[axis])
      warn(std::string("leaves the ") + kAxes[axis] + " empty",
           axis < 2 ? "nothing they showed stays, and the report shows no cell" : "nothing they showed stays");
  return count;
}

BOOL CCalculationCensus::HoldsUnsavableCalculation(CTreeMember *pMember) {
  CZRRawBuffer *pStream = CalculationKey(pMember);
  CXMLElement scratch;
  return pStream && !WriteUnsaved(*pStream, scratch);
}

std::string CCalculationCensus::Describe(CZRDatagrid &grid, CZRRawBuffer &stream) {
  std::string id = "T" + std::to_string(stream.GetSerialId());
  CXMLElement scratch;
  if (!WriteUnsaved(stream, scratch)) return id;
  const CXMLElement *pCatExp = scratch.GetFirstChild();
  std::string text;
  for (const CXMLElement *pOp = pCatExp ? pCatExp->GetFirstChild() : nullptr; pOp; pOp = pOp->GetNextSibling()) {
    if (std::strcmp(pOp->GetName().GetString(), "Op") != 0) continue;
    BOOL bInfix = FALSE;
    const char *pszName = OperationName(pOp->GetAttribute("Code", ""), bInfix);
    if (!text.empty()) text += ", ";
    if (!bInfix) text += std::string(pszName) + "(";
    const std::string separator = bInfix ? std::string(" ") + pszName + " " : std::string(", ");
    bool first = true;
    for (const CXMLElement *p = pOp->GetFirstChild(); p; p = p->GetNextSibling()) {
      if (text.size() > kLongestDescription) {
        text += " ...";
        break;
      }
      if (!first) text += separator;
      text += OperandName(grid, *p);
      first = false;
    }
    if (!bInfix) text += ")";
    if (text.size() > kLongestDescription) break;
  }
  return text.empty() ? id : id + " (" + text + ")";
}
