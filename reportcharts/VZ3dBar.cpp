#include "VZ3dBar.h"

#include "ChartSettings.h"
#include "DGNamePool.h"
#include "MainDoc.h"
#include "PrivateHeap.h"
#include "ZRByteStream.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"

using namespace ChartSettings;

namespace {

constexpr int kMatrixRows = 4;
constexpr int kPoints = 3;

}  // namespace

int CVZ3dBar::WriteXml(CXMLElement *pElement) {
  CVZBase::WriteXml(pElement);
  WriteBackground(pElement);
  WritePrimaryAxis(pElement);
  WriteTitleInfo(pElement);
  TransferLook(pElement, true);
  if (m_bTransMap)
    WriteTransMap(pElement);
  return 1;
}

void CVZ3dBar::ReadXml(CXMLElement *pElement) {
  CVZBase::ReadXml(pElement);
  ReadBackground(pElement);
  ReadPrimaryAxis(pElement);
  ReadTitleInfo(pElement);
  TransferLook(pElement, false);
  ReadTransMap(pElement);
}

void CVZ3dBar::TransferLook(CXMLElement *pElement, bool bWrite) {
  Transfer(pElement, bWrite,
           {Flag("ShowSummaryRow", m_bShowSummaryRow, true), Always(Number("ViewAngle", m_nViewAngle, 0, Absent::Keep))});
  CXMLElement *pRiser = bWrite ? pElement->AddChild("RiserInfo") : pElement->FindChild("RiserInfo");
  Transfer(pRiser, bWrite,
           {Number("RiserShape", m_nRiserShape, 0, Absent::Keep), Flag("RisersShowPatterns", m_bMonochrome, false),
            Number("RiserX", m_nRiserX, 40, Absent::Keep), Number("RiserY", m_nRiserY, 40, Absent::Keep),
            Number("RiserZ", m_nRiserZ, 40, Absent::Keep)});
  if (bWrite)
    KeepIfFilled(pElement, pRiser);
  TransferView(bWrite ? pElement->AddChild("3DStructure") : pElement->FindChild("3DStructure"), bWrite);
}

void CVZ3dBar::TransferView(CXMLElement *pView, bool bWrite) {
  if (!pView)
    return;
  Transfer(pView, bWrite,
           {Always(Number("XPan", m_View.nXPan, 0, Absent::Keep)), Always(Number("YPan", m_View.nYPan, 0, Absent::Keep))});
  auto xyz = [](auto &values, Row (*make)(const char *, decltype(values[0]) &)) -> std::vector<Row> {
    return {Always(make("X", values[0])), Always(make("Y", values[1])), Always(make("Z", values[2]))};
  };
  auto real = [](const char *pszName, double &value) { return Real(pszName, value, 0.0, Absent::Keep); };
  auto whole = [](const char *pszName, int &value) { return Number(pszName, value, 0, Absent::Keep); };
  CXMLElement *pMatrix = bWrite ? pView->AddChild("TransformMatrix") : pView->FindChild("TransformMatrix");
  // Rows in order, the missing ones left as they are.
  CXMLElement *pRow = bWrite || !pMatrix ? nullptr : pMatrix->FindChild("TransformMatrixElement");
  for (int i = 0; i < kMatrixRows && (bWrite ? pMatrix != nullptr : pRow != nullptr); ++i) {
    if (bWrite)
      pRow = pMatrix->AddChild("TransformMatrixElement");
    Transfer(pRow, bWrite, xyz(m_View.dMatrix[i], real));
    if (!bWrite)
      pRow = pRow->FindNextSibling("TransformMatrixElement");
  }
  // The points by their place after the first one, whatever the names.
  CXMLElement *pPoint = bWrite ? nullptr : pView->FindChild("3DPoint");
  for (int i = 0; i < kPoints && (bWrite || pPoint); ++i) {
    if (bWrite)
      pPoint = pView->AddChild("3DPoint");
    Transfer(pPoint, bWrite, xyz(m_View.nPoint[i], whole));
    if (!bWrite)
      pPoint = pPoint->GetNextSibling();
  }
}

void CVZ3dBar::WriteTransMap(CXMLElement *pElement) {
  CXMLElement *pMap = pElement->AddChild("TransMap");
  CZRDatagrid *pGrid = m_pDoc ? m_pDoc->GetDatagrid() : nullptr;
  if (pMap && pGrid && pGrid->GetNamePool())
    m_MemberLooks[0].WriteXml(pMap, *pGrid->GetNamePool());
}

void CVZ3dBar::ReadTransMap(CXMLElement *pElement) {
  CXMLElement *pMap = pElement->FindChild("TransMap");
  if (!pMap)
    return;
  m_bTransMap = 1;
  // Without a document no name pool resolves the members.
  CZRDatagrid *pGrid = m_pDoc ? m_pDoc->GetDatagrid() : nullptr;
  if (!pGrid || !pGrid->GetNamePool())
    return;
  CMemberValueMap &looks = m_MemberLooks[0];
  if (!looks.GetAxes())
    looks.Bind(pGrid->GetAxes());
  // Item by Item, so that one naming no member of this report is skipped
  // and the others are kept.
  CMemberValueMap read;
  read.Bind(looks.GetAxes());
  WalkChildren(pMap, "Item", [&](CXMLElement *pItem) {
    CXMLElement single;
    CXMLElement *pCopy = single.AddChild("Item");
    if (pCopy && pCopy->CopyFrom(*pItem)) {
      try {
        read.ReadXml(&single, *pGrid->GetNamePool(), pGrid->GetHeap());
      } catch (const CString &) {
      }
    }
    return true;
  });
  // The document deletes its datagrid, and the heap the keys were read
  // onto, before the view that holds the chart: the chart keeps its own
  // copies on the general heap.
  read.ForEach([&](const CZRRawBuffer &key, DWORD value) {
    CCurrentHeapScope general(nullptr);
    CZRRawBuffer copy(1);
    copy.Assign(key);
    looks.SetAt(&copy, value);
  });
}
