#include "CalculationCensus.h"

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "AxisNest.h"
#include "CatExp.h"
#include "Entity.h"
#include "EntityStore.h"
#include "MessageText.h"
#include "NestingGroup.h"
#include "PrivateHeap.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "TreeMember.h"
#include "XMLDocument.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"

namespace {

// Each calculated member of the grid's axes, with the serial id of its key.
void ForEachCalculation(CZRDatagrid &grid, const std::function<void(DWORD, CTreeMember *)> &visit) {
  CReportAxes *pAxes = grid.GetAxes();
  for (int axis = 0; pAxes && axis < 3; ++axis) {
    CReportAxis *pAxis = pAxes->GetAxis(axis);
    for (CAxisNest *pNest = pAxis ? pAxis->GetFirstNest() : nullptr; pNest; pNest = pNest->m_pNextNest)
      for (CNestingGroup *pGroup = pNest->m_pInnermost; pGroup; pGroup = pGroup->m_pNextGroup)
        for (CTreeMember *p = pGroup->m_pFirstRoot; p; p = p->NextInPreOrder())
          if (auto *pKey = p->HoldsCalculation() ? dynamic_cast<CZRRawBuffer *>(p->GetOwnKey()) : nullptr)
            visit(pKey->GetSerialId(), p);
  }
}

// The element writer's view of the name pool, for a form that is only read.
class CUnsavedNames : public CCatExpNames {
public:
  void RegisterCategoryId(DWORD) override {}
  void RegisterExpression(CZRByteStream &) override {}
  BOOL MapRefId(DWORD &) const override { return FALSE; }
  CZRCategoryExpression *ResolveReference(const char *) override { return nullptr; }
};

constexpr size_t kLongestDescription = 100;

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

// An operand as the report names it: a category by its label, another
// expression by its id, a constant by its value; an operation inside the
// top one is left out.
std::string OperandName(CZRDatagrid &grid, const CXMLElement &operand) {
  const char *pszName = operand.GetName().GetString();
  if (std::strcmp(pszName, "Const") == 0) return operand.GetAttribute("Value", "");
  if (std::strcmp(pszName, "Ref") != 0) return "(...)";
  const char *pszRef = operand.GetAttribute("RefId", "");
  DWORD id = 0;
  if (!ParseDecimalId(pszRef, id)) return pszRef;
  CCategoryProxy category;
  category.SetEntity(grid.GetLoader()->GetCategory(id, TRUE));
  const char *pszLabel = category.HasEntity() ? category.GetText(kTextKindDimensionLabel) : nullptr;
  return pszLabel && *pszLabel ? std::string(pszLabel) : std::string(pszRef);
}

}  // namespace

CCalculationCensus::CCalculationCensus(CZRDatagrid &grid) : m_grid(grid) {
  CCurrentHeapScope scope(grid.GetHeap());
  ForEachCalculation(grid, [&](DWORD serial, CTreeMember *pMember) {
    if (!m_noted.count(serial)) m_noted[serial] = new CZRCategoryExpression(pMember->m_pCategory->GetExpression());
  });
}

CCalculationCensus::~CCalculationCensus() {
  CCurrentHeapScope scope(m_grid.GetHeap());
  for (auto &[serial, pExpression] : m_noted) delete pExpression;
}

int CCalculationCensus::WarnOfDropped(const char *pszWhat, const char *pszWhy) {
  std::map<DWORD, bool> shown;
  ForEachCalculation(m_grid, [&](DWORD serial, CTreeMember *) { shown[serial] = true; });
  int count = 0;
  for (auto &[serial, pExpression] : m_noted) {
    CZRRawBuffer *pStream = pExpression->GetStream();
    if (shown.count(serial) || !pStream) continue;
    std::string text = std::string(pszWhat) + " drops " + Describe(m_grid, *pStream) + ": " + pszWhy;
    ReportWarning(text.c_str());
    ++count;
  }
  return count;
}

std::string CCalculationCensus::Describe(CZRDatagrid &grid, CZRRawBuffer &stream) {
  std::string id = "T" + std::to_string(stream.GetSerialId());
  CXMLElement scratch;
  scratch.SetName("forms");
  CUnsavedNames names;
  try {
    WriteCatExp(stream, &scratch, names);
  } catch (const CString &) {
    return id;
  }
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
