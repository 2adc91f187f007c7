#include "DGNamePoolExpressions.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include "CategoryExpression.h"
#include "ExprByteCode.h"
#include "MessageText.h"
#include "XMLDocument.h"

CDGExpressionTable::CDGExpressionTable(CExpressionProxyPool *pPool, CPrivateHeap *pHeap, MapFn mapRefId,
                                       RegisterFn registerCategory)
    : m_pPool(pPool), m_pHeap(pHeap), m_map(std::move(mapRefId)), m_register(std::move(registerCategory)) {}

CDGExpressionTable::~CDGExpressionTable() {
  Clear();
  CCurrentHeapScope scope(m_pHeap);
  for (CZRCategoryExpression *expression : m_kept) delete expression;
}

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
  // While the expressions are written, a category is registered once:
  // again it adds no name, and each registration costs the name pool a
  // look-up of the category.
  if (m_pWritten && !m_pWritten->insert(id).second) return;
  if (m_register) m_register(id);
}

void CDGExpressionTable::WriteExpressions(CXMLElement *pDataPool) {
  if (!pDataPool || m_saved.empty()) return;
  CXMLElement *pDummy = pDataPool->AddChild("dummy");
  // Each expression is written at least twice; its form is checked once,
  // or not at all where the load's check of it still holds.
  m_forms.written.clear();
  std::unordered_set<DWORD> registered;
  m_pWritten = &registered;
  struct Registered {
    std::unordered_set<DWORD> *&pWritten;
    ~Registered() { pWritten = nullptr; }
  } done{m_pWritten};
  try {
    // Writing registers nested expressions: the map takes them while it is
    // walked, and they are written in the same pass.
    for (auto it = m_saved.begin(); it != m_saved.end(); ++it) WriteCatExp(*it->second, pDummy, *this, &m_forms);
  } catch (...) {
    pDataPool->RemoveChild(pDummy);
    throw;
  }
  pDataPool->RemoveChild(pDummy);
  for (auto it = m_saved.begin(); it != m_saved.end(); ++it) WriteCatExp(*it->second, pDataPool, *this, &m_forms);
  // What this save did not write is forgotten: the checks kept stay as
  // many as the expressions of one report.
  for (auto it = m_forms.checked.begin(); it != m_forms.checked.end();)
    it = m_forms.written.count(it->first) ? std::next(it) : m_forms.checked.erase(it);
  m_forms.written.clear();
}

// ---- loading ---------------------------------------------------------------------

CZRCategoryExpression *CDGExpressionTable::NewExpression(CZRRawBuffer *pStream) {
  std::unique_ptr<CZRRawBuffer> owned(pStream);
  if (!m_pPool) return nullptr;
  auto *expression = new CZRCategoryExpression(*m_pPool, owned.release());
  return expression;
}

namespace {

// The serials of the "T" RefIds under a CatExp, in document order, walked
// without recursion: Ops nest as deep as the report makes them.
std::vector<DWORD> ReferencedSerials(const CXMLElement *pCatExp) {
  std::vector<DWORD> serials;
  std::vector<const CXMLElement *> pending{pCatExp->GetFirstChild()};
  while (!pending.empty()) {
    const CXMLElement *e = pending.back();
    if (!e) {
      pending.pop_back();
      continue;
    }
    pending.back() = e->GetNextSibling();
    if (e->GetType() != XML_NODE_ELEMENT) continue;
    DWORD serial = 0;
    if (std::strcmp(e->GetName().GetString(), "Ref") == 0 && ParseExpressionId(e->GetAttribute("RefId", ""), serial))
      serials.push_back(serial);
    pending.push_back(e->GetFirstChild());
  }
  return serials;
}

// A load error as the reason of a warning: without its prefix and its end.
std::string Reason(const char *pszError) {
  std::string why = pszError ? pszError : "";
  if (why.rfind(kCatExpLoadErrorPrefix, 0) == 0) why.erase(0, std::strlen(kCatExpLoadErrorPrefix));
  while (!why.empty() && (why.back() == '\n' || why.back() == '.')) why.pop_back();
  return why;
}

// The load error of a member of a cycle: the member it refers to on the
// cycle is named, unless that is itself.
const char kCycleThroughError[] = "ZRX Load Error : Expression %s refers to %s, which leads back to it.\n";

CString CycleError(const char *pszId, DWORD serial, DWORD next) {
  CString error;
  if (next == serial) {
    error.Format(kCatExpCycleError, pszId);
  } else {
    CString to;
    to.Format("T%u", static_cast<unsigned>(next));
    error.Format(kCycleThroughError, pszId, static_cast<const char *>(to));
  }
  return error;
}

void WarnLeftOut(const char *pszId, const char *pszError) {
  CString text;
  text.Format(kCatExpLeftOutWarning, pszId, Reason(pszError).c_str());
  ReportWarning(text);
}

}  // namespace

void CDGExpressionTable::Index(CXMLElement *pDataPool) {
  if (pDataPool == m_pIndexed) return;
  m_index.clear();
  m_pIndexed = pDataPool;
  for (CXMLElement *p = pDataPool ? pDataPool->FindChild("CatExp") : nullptr; p; p = p->FindNextSibling("CatExp")) {
    DWORD serial = 0;
    if (ParseExpressionId(p->GetAttribute("ExpId", ""), serial)) m_index.emplace(serial, p);
  }
}

CXMLElement *CDGExpressionTable::FindCatExp(DWORD serial) const {
  if (!m_pDataPool || m_pDataPool != m_pIndexed) return nullptr;
  auto it = m_index.find(serial);
  return it == m_index.end() ? nullptr : it->second;
}

CZRCategoryExpression *CDGExpressionTable::ExpressionOf(DWORD serial) {
  auto it = m_loaded.find(serial);
  if (it != m_loaded.end()) return it->second;
  CCurrentHeapScope scope(m_pHeap);
  CZRCategoryExpression *expression = NewExpression(new CZRRawBuffer(1));
  m_loaded.emplace(serial, expression);
  return expression;
}

BOOL CDGExpressionTable::IsRead(DWORD serial) const {
  auto it = m_loaded.find(serial);
  return it != m_loaded.end() && it->second && it->second->GetStream() && it->second->GetStream()->GetLength() > 0;
}

void CDGExpressionTable::ReadOne(DWORD serial, CZRCategoryExpression *pExpression, CXMLElement *pCatExp) {
  m_reading.insert(serial);
  try {
    ReadCatExp(*pExpression->GetStream(), pCatExp, *this, &m_forms);
  } catch (...) {
    m_reading.erase(serial);
    throw;
  }
  m_reading.erase(serial);
}

void CDGExpressionTable::Drop(DWORD serial) {
  m_dropped.insert(serial);
  auto it = m_loaded.find(serial);
  if (it == m_loaded.end()) return;
  CZRCategoryExpression *expression = it->second;
  m_loaded.erase(it);
  CCurrentHeapScope scope(m_pHeap);
  delete expression;
}

void CDGExpressionTable::LeaveOut(DWORD serial, const char *pszWhy) {
  Drop(serial);
  CString id;
  id.Format("T%u", static_cast<unsigned>(serial));
  WarnLeftOut(id, pszWhy);
}

void CDGExpressionTable::ReadOrLeaveOut(DWORD serial, CXMLElement *pCatExp) {
  if (IsRead(serial) || m_dropped.count(serial)) return;
  try {
    ReadOne(serial, ExpressionOf(serial), pCatExp);
  } catch (const CString &error) {
    LeaveOut(serial, error);
  } catch (...) {
    Drop(serial);
    throw;
  }
}

void CDGExpressionTable::ReadInOrder(DWORD serial, CXMLElement *pCatExp) {
  struct Frame {
    DWORD serial;
    std::vector<DWORD> refs;
    size_t next;
  };
  std::vector<Frame> stack;
  std::unordered_map<DWORD, size_t> onStack;  // serial -> its frame
  // A member of a cycle -> the member it refers to on the first cycle found
  // through it.
  std::unordered_map<DWORD, DWORD> cyclic;
  stack.push_back(Frame{serial, ReferencedSerials(pCatExp), 0});
  onStack.emplace(serial, 0);
  while (stack.size() > 1 || stack.back().next < stack.back().refs.size()) {
    Frame &top = stack.back();
    if (top.next < top.refs.size()) {
      const DWORD ref = top.refs[top.next++];
      if (IsRead(ref) || m_dropped.count(ref) || m_reading.count(ref)) continue;
      auto found = onStack.find(ref);
      if (found != onStack.end()) {
        // Every expression from that one up to here leads back to itself,
        // each through the one above it on the stack, the last through ref.
        for (size_t k = found->second; k < stack.size(); ++k)
          cyclic.emplace(stack[k].serial, k + 1 < stack.size() ? stack[k + 1].serial : ref);
        continue;
      }
      CXMLElement *pRef = FindCatExp(ref);
      if (!pRef) continue;  // its reader says that it names nothing
      onStack.emplace(ref, stack.size());
      stack.push_back(Frame{ref, ReferencedSerials(pRef), 0});
      continue;
    }
    const DWORD done = top.serial;
    stack.pop_back();
    onStack.erase(done);
    if (auto loop = cyclic.find(done); loop != cyclic.end()) {
      CString id;
      id.Format("T%u", static_cast<unsigned>(done));
      LeaveOut(done, CycleError(id, done, loop->second));
    } else {
      ReadOrLeaveOut(done, FindCatExp(done));
    }
  }
  CZRCategoryExpression *expression = ExpressionOf(serial);
  try {
    if (auto loop = cyclic.find(serial); loop != cyclic.end())
      throw CycleError(pCatExp->GetAttribute("ExpId", ""), serial, loop->second);
    if (expression->GetStream()->GetLength() == 0) ReadOne(serial, expression, pCatExp);
  } catch (...) {
    Drop(serial);
    throw;
  }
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
  Index(pDataPool);
  for (CXMLElement *p = pDataPool->FindChild("CatExp"); p; p = p->FindNextSibling("CatExp")) {
    const char *pszId = p->GetAttribute("ExpId", "");
    DWORD serial = 0;
    if (!ParseExpressionId(pszId, serial)) {
      CString id;
      id.Format("\"%s\"", pszId);
      WarnLeftOut(id, kCatExpNoIdError);
      continue;
    }
    if (m_index[serial] != p) {
      CString text;
      text.Format(kCatExpSameSerialWarning, pszId, static_cast<unsigned>(serial));
      ReportWarning(text);
      continue;
    }
    if (IsRead(serial) || m_dropped.count(serial)) continue;
    try {
      ReadExpression(pDataPool, p);
    } catch (const CString &error) {
      WarnLeftOut(pszId, error);
    }
  }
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
  if (!m_pPool) return nullptr;
  CXMLElement *pPrevious = std::exchange(m_pDataPool, pDataPool);
  Index(pDataPool);
  try {
    if (!IsRead(serial)) ReadInOrder(serial, pCatExp);
  } catch (...) {
    m_pDataPool = pPrevious;
    throw;
  }
  m_pDataPool = pPrevious;
  return ExpressionOf(serial);
}

CZRCategoryExpression *CDGExpressionTable::ResolveReference(const char *pszText) {
  DWORD serial = 0;
  if (!pszText || pszText[0] != 'T') return GetExpression(pszText);
  if (!ParseExpressionId(pszText, serial) || !m_pPool) return nullptr;
  if (m_reading.count(serial)) {
    CString text;
    text.Format(kCatExpCycleError, pszText);
    throw text;
  }
  if (m_dropped.count(serial)) return nullptr;
  if (!IsRead(serial))
    if (CXMLElement *pCatExp = FindCatExp(serial)) {
      // Only a read that did not come through ReadExpression gets here.
      try {
        ReadInOrder(serial, pCatExp);
      } catch (const CString &error) {
        WarnLeftOut(pszText, error);
        return nullptr;
      }
    }
  return ExpressionOf(serial);
}

CZRCategoryExpression *CDGExpressionTable::GetExpression(const char *pszText) {
  if (!pszText || !m_pPool) return nullptr;
  CCurrentHeapScope scope(m_pHeap);
  if (pszText[0] == 'T') {
    DWORD serial = 0;
    return ParseExpressionId(pszText, serial) ? ExpressionOf(serial) : nullptr;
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
  for (auto &entry : m_loaded) m_kept.push_back(entry.second);
  for (auto &entry : m_single) m_kept.push_back(entry.second);
  m_kept.insert(m_kept.end(), m_lists.begin(), m_lists.end());
  m_loaded.clear();
  m_single.clear();
  m_lists.clear();
  m_saved.clear();
  m_reading.clear();
  m_dropped.clear();
  m_index.clear();
  m_pIndexed = nullptr;
}
