#include "DGNamePoolExpressions.h"

#include <cstring>
#include <memory>
#include <utility>

#include "CategoryExpression.h"
#include "ExprByteCode.h"
#include "XMLDocument.h"

CDGExpressionTable::CDGExpressionTable(CExpressionProxyPool *pPool, CPrivateHeap *pHeap, MapFn mapRefId,
                                       RegisterFn registerCategory)
    : m_pPool(pPool), m_pHeap(pHeap), m_map(std::move(mapRefId)), m_register(std::move(registerCategory)) {}

CDGExpressionTable::~CDGExpressionTable() { Clear(); }

// ---- saving ----------------------------------------------------------------------

void CDGExpressionTable::AddExpression(CZRByteStream &stream) {
  DWORD id = 0;
  if (GetSingleCategoryId(&stream, id)) {
    RegisterCategoryId(id);
    return;
  }
  if (auto *raw = dynamic_cast<CZRRawBuffer *>(&stream)) m_saved.emplace(raw->GetSerialId(), raw);
}

void CDGExpressionTable::RegisterCategoryId(DWORD id) {
  if (m_register) m_register(id);
}

void CDGExpressionTable::WriteExpressions(CXMLElement *pDataPool) {
  if (!pDataPool || m_saved.empty()) return;
  CXMLElement *pDummy = pDataPool->AddChild("dummy");
  // Each expression is written at least twice; its form is checked once.
  CatExpForms forms;
  try {
    // Writing registers nested expressions: the map takes them while it is
    // walked, and they are written in the same pass.
    for (auto it = m_saved.begin(); it != m_saved.end(); ++it) WriteCatExp(*it->second, pDummy, *this, &forms);
  } catch (...) {
    pDataPool->RemoveChild(pDummy);
    throw;
  }
  pDataPool->RemoveChild(pDummy);
  for (auto it = m_saved.begin(); it != m_saved.end(); ++it) WriteCatExp(*it->second, pDataPool, *this, &forms);
}

// ---- loading ---------------------------------------------------------------------

CZRCategoryExpression *CDGExpressionTable::NewExpression(CZRRawBuffer *pStream) {
  std::unique_ptr<CZRRawBuffer> owned(pStream);
  if (!m_pPool) return nullptr;
  auto *expression = new CZRCategoryExpression(*m_pPool, owned.release());
  return expression;
}

CXMLElement *CDGExpressionTable::FindCatExp(DWORD serial) const {
  for (CXMLElement *p = m_pDataPool ? m_pDataPool->FindChild("CatExp") : nullptr; p; p = p->FindNextSibling("CatExp")) {
    DWORD id = 0;
    if (ParseExpressionId(p->GetAttribute("ExpId", ""), id) && id == serial) return p;
  }
  return nullptr;
}

void CDGExpressionTable::ReadOne(DWORD serial, CZRCategoryExpression *pExpression, CXMLElement *pCatExp) {
  m_reading.insert(serial);
  try {
    ReadCatExp(*pExpression->GetStream(), pCatExp, *this);
  } catch (...) {
    m_reading.erase(serial);
    throw;
  }
  m_reading.erase(serial);
}

void CDGExpressionTable::Drop(DWORD serial) {
  auto it = m_loaded.find(serial);
  if (it == m_loaded.end()) return;
  CZRCategoryExpression *expression = it->second;
  m_loaded.erase(it);
  CCurrentHeapScope scope(m_pHeap);
  delete expression;
}

void CDGExpressionTable::ReadExpressions(CXMLElement *pDataPool) {
  if (!pDataPool) return;
  // Reading one expression makes streams of its own (its references' keys),
  // which must not take the saved id of an expression read after it: serials
  // key the cells.
  for (CXMLElement *p = pDataPool->FindChild("CatExp"); p; p = p->FindNextSibling("CatExp")) {
    DWORD serial = 0;
    if (ParseExpressionId(p->GetAttribute("ExpId", ""), serial)) CZRRawBuffer::RaiseSerialCounter(serial);
  }
  for (CXMLElement *p = pDataPool->FindChild("CatExp"); p; p = p->FindNextSibling("CatExp"))
    ReadExpression(pDataPool, p);
}

CZRCategoryExpression *CDGExpressionTable::ReadExpression(CXMLElement *pDataPool, CXMLElement *pCatExp) {
  if (!pDataPool || !pCatExp) return nullptr;
  CCurrentHeapScope scope(m_pHeap);
  DWORD serial = 0;
  const char *pszId = pCatExp->GetAttribute("ExpId", "");
  // Nothing can refer to an element without a valid id: the reader raises.
  if (!ParseExpressionId(pszId, serial)) {
    CZRRawBuffer scratch(1);
    ReadCatExp(scratch, pCatExp, *this);
    return nullptr;
  }
  CXMLElement *pPrevious = std::exchange(m_pDataPool, pDataPool);
  CZRCategoryExpression *expression = nullptr;
  try {
    expression = GetExpression(pszId);
    if (expression && expression->GetStream()->GetLength() == 0) ReadOne(serial, expression, pCatExp);
  } catch (...) {
    m_pDataPool = pPrevious;
    Drop(serial);
    throw;
  }
  m_pDataPool = pPrevious;
  return expression;
}

CZRCategoryExpression *CDGExpressionTable::ResolveReference(const char *pszText) {
  DWORD serial = 0;
  if (!pszText || pszText[0] != 'T') return GetExpression(pszText);
  if (!ParseExpressionId(pszText, serial)) return nullptr;
  CZRCategoryExpression *expression = GetExpression(pszText);
  if (m_reading.count(serial)) {
    CString text;
    text.Format(kCatExpCycleError, pszText);
    throw text;
  }
  CXMLElement *pCatExp = FindCatExp(serial);
  if (expression && expression->GetStream()->GetLength() == 0 && pCatExp) {
    try {
      ReadOne(serial, expression, pCatExp);
    } catch (...) {
      Drop(serial);
      throw;
    }
  }
  return expression;
}

CZRCategoryExpression *CDGExpressionTable::GetExpression(const char *pszText) {
  if (!pszText || !m_pPool) return nullptr;
  CCurrentHeapScope scope(m_pHeap);
  if (pszText[0] == 'T') {
    DWORD serial = 0;
    if (!ParseExpressionId(pszText, serial)) return nullptr;
    auto it = m_loaded.find(serial);
    if (it != m_loaded.end()) return it->second;
    CZRCategoryExpression *expression = NewExpression(new CZRRawBuffer(1));
    m_loaded.emplace(serial, expression);
    return expression;
  }
  CDWordArray ids;
  for (const char *p = pszText; *p;) {
    const char *end = std::strchr(p, ' ');
    if (!end) end = p + std::strlen(p);
    DWORD id = 0;
    if (ParseDecimalId(p, end, id) && MapRefId(id)) ids.Add(id);
    p = *end ? end + 1 : end;
  }
  if (ids.GetSize() == 0) return nullptr;
  if (ids.GetSize() == 1) {
    auto it = m_single.find(ids[0]);
    if (it != m_single.end()) return it->second;
    auto *expression = new CZRCategoryExpression(*m_pPool, ids[0]);
    m_single.emplace(ids[0], expression);
    return expression;
  }
  auto *stream = new CZRRawBuffer(1);
  int pos = 0;
  stream->PutByte(pos, BC_CLASS_LIST);
  stream->PutByte(pos, BC_IDLIST);
  stream->PutULong(pos, DWORD(ids.GetSize()));
  for (int i = 0; i < ids.GetSize(); ++i) stream->PutULong(pos, ids[i]);
  stream->PutByte(pos, BC_END);
  CZRCategoryExpression *expression = NewExpression(stream);
  m_lists.push_back(expression);
  return expression;
}

void CDGExpressionTable::Clear() {
  CCurrentHeapScope scope(m_pHeap);
  for (auto &entry : m_loaded) delete entry.second;
  for (auto &entry : m_single) delete entry.second;
  for (CZRCategoryExpression *expression : m_lists) delete expression;
  m_loaded.clear();
  m_single.clear();
  m_lists.clear();
  m_saved.clear();
  m_reading.clear();
}
