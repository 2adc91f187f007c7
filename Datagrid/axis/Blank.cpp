/*
 * Keeps a category's blanks in an owning vector inside a linked list of property groups, and moves
 * them to and from Blank elements. Positions count from 1 and are searched for when asked, so
 * insertions and removals need no renumbering. The blank group is made on first need and unlinked
 * with its last blank. Insertion reports exhausted memory as null, which the loading and copying
 * paths turn into an exception.
 */
#include "Blank.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "FormatRef.h"
#include "TreeMember.h"
#include "XMLDocument.h"

// ---- blank ---------------------------------------------------------------------------

CAxisMember *CZRBlank::GetOwner() { return m_pOwner; }

// 0 means the blank is in no group, as real positions start at 1.
int CZRBlank::GetBlankIndex() { return m_pProperties ? m_pProperties->IndexOf(this) : 0; }

// Keeps the low 16 bits, so 40000 is stored as -25536. An axis other than 0 sets the column
// extent.
void CZRBlank::SetExtent(int nAxis, int nValue) {
  (nAxis == 0 ? m_nRowExtent : m_nColExtent) = int16_t(nValue & 0xFFFF);
}

// Default values are left out, and ReadXml leaves a field alone when its attribute is absent. The
// round trip therefore relies on reading into a new blank: extents 25 and 40 without a format
// write just ColExtent.
void CZRBlank::WriteXml(CXMLElement *pCategory) {
  CXMLElement *pBlank = pCategory->AddChild("Blank");
  if (!pBlank) ThrowMemoryException();
  if (m_nRowExtent != kDefaultExtent) pBlank->SetAttribute("RowExtent", int(m_nRowExtent));
  if (m_nColExtent != kDefaultExtent) pBlank->SetAttribute("ColExtent", int(m_nColExtent));
  if (m_nFormatId != -1) CFormatRef::WriteFormatAttribute(pBlank, DWORD(m_nFormatId));
}

[[noreturn]] static void BadBlank(const char *pszName, const char *pszValue) {
  CString text;
  text.Format("ZRX Load Error : Blank attribute %s=\"%s\" is not valid.\n", pszName, pszValue);
  throw text;
}

static int64_t ReadNumber(const char *pszName, const char *pszValue, int64_t low, int64_t high) {
  char *pEnd = nullptr;
  long long value = std::strtoll(pszValue, &pEnd, 10);
  // The whole text must be a number: an empty value and "12x" both fail. Overflow saturates in
  // strtoll and so falls outside the limits passed here.
  if (pEnd == pszValue || *pEnd || value < low || value > high) BadBlank(pszName, pszValue);
  return value;
}

void CZRBlank::ReadXml(CXMLElement *pBlank) {
  if (const char *v = pBlank->GetAttribute("RowExtent", nullptr))
    m_nRowExtent = int16_t(ReadNumber("RowExtent", v, INT16_MIN, INT16_MAX));
  if (const char *v = pBlank->GetAttribute("ColExtent", nullptr))
    m_nColExtent = int16_t(ReadNumber("ColExtent", v, INT16_MIN, INT16_MAX));
  // The top value would read back as "no format".
  if (const char *v = pBlank->GetAttribute("Format", nullptr))
    m_nFormatId = CFormatRef::ReadFormatAttribute(DWORD(ReadNumber("Format", v, 0, 0x7FFFFFFE)));
}

// ---- blank properties ------------------------------------------------------------------------

void CZRBlankProperties::WriteXml(CXMLElement *pElement) {
  for (auto &blank : m_blanks) blank->WriteXml(pElement);
}

void CZRBlankProperties::ReadXml(CXMLElement *pElement) {
  DeleteAll();
  for (CXMLElement *p = pElement->FindChild("Blank"); p; p = p->FindNextSibling("Blank")) {
    // Blanks are read without an owner; SetOwner supplies it separately. The blank joins the group
    // before its attributes are read, so a bad value leaves it and the earlier ones in place.
    CZRBlank *pBlank = InsertBlank(nullptr, GetCount() + 1);
    if (!pBlank) ThrowMemoryException();
    pBlank->ReadXml(p);
  }
}

CZRBlank *CZRBlankProperties::InsertBlank(CTreeMember *pOwner, int nPosition) {
  // With three blanks, position 9 becomes 4 and appends, while 0 becomes 1 and inserts in front.
  if (nPosition < 1) nPosition = 1;
  if (nPosition > GetCount() + 1) nPosition = GetCount() + 1;
  auto *pBlank = new (std::nothrow) CZRBlank(pOwner);
  if (!pBlank) return nullptr;
  pBlank->m_pProperties = this;
  // The unique_ptr takes the blank before the vector grows, so a failed growth still frees it.
  m_blanks.insert(m_blanks.begin() + (nPosition - 1), std::unique_ptr<CZRBlank>(pBlank));
  return pBlank;
}

// A position out of range removes nothing, yet the answer still tells whether the group is empty.
BOOL CZRBlankProperties::RemoveBlank(int nPosition) {
  if (nPosition >= 1 && nPosition <= GetCount()) m_blanks.erase(m_blanks.begin() + (nPosition - 1));
  return m_blanks.empty();
}

CZRBlank *CZRBlankProperties::GetBlank(int nPosition) const {
  return nPosition >= 1 && nPosition <= GetCount() ? m_blanks[size_t(nPosition - 1)].get() : nullptr;
}

int CZRBlankProperties::IndexOf(const CZRBlank *pBlank) const {
  for (size_t i = 0; i < m_blanks.size(); ++i)
    if (m_blanks[i].get() == pBlank) return int(i + 1);
  return 0;
}

void CZRBlankProperties::SetOwner(CTreeMember *pOwner) {
  for (auto &blank : m_blanks) blank->m_pOwner = pOwner;
}

// Order counts, owners do not: the same blanks in another sequence differ.
BOOL CZRBlankProperties::Differs(const CZRBlankProperties &other) const {
  if (GetCount() != other.GetCount()) return 1;
  for (size_t i = 0; i < m_blanks.size(); ++i) {
    const CZRBlank &a = *m_blanks[i], &b = *other.m_blanks[i];
    if (a.m_nFormatId != b.m_nFormatId || a.m_nRowExtent != b.m_nRowExtent || a.m_nColExtent != b.m_nColExtent)
      return 1;
  }
  return 0;
}

void CZRBlankProperties::Assign(const CZRBlankProperties &other) {
  // Without this test, assigning a group to itself would delete the blanks about to be copied.
  if (&other == this) return;
  DeleteAll();
  for (const auto &source : other.m_blanks) {
    CZRBlank *pCopy = InsertBlank(nullptr, GetCount() + 1);
    if (!pCopy) ThrowMemoryException();
    pCopy->m_nFormatId = source->m_nFormatId;
    pCopy->m_nRowExtent = source->m_nRowExtent;
    pCopy->m_nColExtent = source->m_nColExtent;
  }
}

void CZRBlankProperties::DeleteAll() { m_blanks.clear(); }

// ---- property groups --------------------------------------------------------------------------------

CZRPropGroups::~CZRPropGroups() {
  while (CZRPropGroup *p = m_pFirst) {
    // The next link has to be read before the group holding it is deleted.
    m_pFirst = p->m_pNext;
    delete p;
  }
}

void CZRPropGroups::WriteXml(CXMLElement *pElement) {
  for (CZRPropGroup *p = m_pFirst; p; p = p->m_pNext) p->WriteXml(pElement);
}

CZRPropGroup *CZRPropGroups::FindGroup(BYTE kind) const {
  for (CZRPropGroup *p = m_pFirst; p; p = p->m_pNext)
    if (p->m_nKind == kind) return p;
  return nullptr;
}

CZRBlankProperties *CZRCategoryPropGroups::EnsureBlanks() {
  if (CZRBlankProperties *pBlanks = GetBlanks()) return pBlanks;
  CZRBlankProperties *pBlanks;
  try {
    pBlanks = new CZRBlankProperties;
  } catch (const CMemoryException &) {
    // Turns the exception into null, the failure result that callers test for.
    return nullptr;
  }
  pBlanks->m_pNext = m_pFirst;
  m_pFirst = pBlanks;
  return pBlanks;
}

void CZRCategoryPropGroups::ReadXml(CXMLElement *pElement) {
  // An element without blanks leaves the present ones alone and makes no empty group.
  if (!pElement->FindChild("Blank")) return;
  CZRBlankProperties *pBlanks = EnsureBlanks();
  if (!pBlanks) ThrowMemoryException();
  pBlanks->ReadXml(pElement);
}

CZRBlank *CZRCategoryPropGroups::AddBlank(CTreeMember *pMember, int nPosition) {
  CZRBlankProperties *pBlanks = EnsureBlanks();
  return pBlanks ? pBlanks->InsertBlank(pMember, nPosition) : nullptr;
}

void CZRCategoryPropGroups::RemoveBlank(int nPosition) {
  CZRBlankProperties *pBlanks = GetBlanks();
  if (!pBlanks || !pBlanks->RemoveBlank(nPosition)) return;
  // Walking the links rather than the groups lets the first group be unlinked like any other. This
  // must happen before the delete, or the list would keep a dangling pointer.
  for (CZRPropGroup **pp = &m_pFirst; *pp; pp = &(*pp)->m_pNext)
    if (*pp == pBlanks) {
      *pp = pBlanks->m_pNext;
      break;
    }
  delete pBlanks;
}

void CZRCategoryPropGroups::AssignBlanks(const CZRCategoryPropGroups &other, CTreeMember *pOwner) {
  CZRBlankProperties *pSource = other.GetBlanks();
  // A source without blanks must leave no blank group here either. Each pass removes the first
  // blank, and the last one takes the group along, which ends the loop: three blanks take three
  // passes.
  if (!pSource || pSource->GetCount() == 0) {
    while (GetBlanks()) RemoveBlank(1);
    return;
  }
  CZRBlankProperties *pBlanks = EnsureBlanks();
  if (!pBlanks) ThrowMemoryException();
  pBlanks->Assign(*pSource);
  // Assign makes its copies without an owner, so the owner has to be set after it.
  pBlanks->SetOwner(pOwner);
}
