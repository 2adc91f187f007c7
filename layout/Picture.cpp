/*
 * Loads, keeps and writes a picture: a rectangle plus a reference-counted image block.
 * CFrameObject reads the rectangle and hands the ImageSpec element to a new CZRDib, which decodes
 * the block and keeps it only if its layout can be read.
 */
#include "Picture.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "XMLDocument.h"

CZRDib::~CZRDib() { FreeBlock(); }

void CZRDib::FreeBlock() {
  // The layout describes the block, so both are reset together.
  m_block.Empty();
  m_layout = DibLayout{};
}

int CZRDib::Release() {
  // The count is copied first because the member is gone after the delete. The object must
  // therefore live on the heap.
  const int count = --m_nRefs;
  if (count <= 0) delete this;
  return count;
}

void CZRDib::ReadXml(CXMLElement *pImageSpec) {
  if (!pImageSpec) return;
  if (const CXMLAttribute *pSpec = pImageSpec->FindAttribute(kEncodedBlockAttribute)) {
    FreeBlock();
    pSpec->GetBinaryValue(m_block);
  }
  m_palette.DeleteObject();
  // This also runs when the attribute was absent, so a block kept from before is checked again.
  const DibCheck check =
      ReadDibLayout(reinterpret_cast<const uint8_t *>(m_block.GetString()), size_t(m_block.GetLength()), m_layout);
  if (check != DibCheck::kOk) FreeBlock();
}

void CZRDib::WriteXml(CXMLElement *pPicture) const {
  const size_t size = GetWrittenSize();
  if (!pPicture || size == 0) return;
  CXMLElement *pSpec = pPicture->AddChild("ImageSpec");
  if (pSpec) pSpec->SetBinaryAttribute(kEncodedBlockAttribute, int(size), GetBlock());
}

void CZRDib::Draw(CDC *, const CRect &) const {}

namespace {

// A whole signed decimal number in 32 bits.
bool ReadNumber(const CXMLElement *pElement, const char *pszName, LONG &out) {
  const CXMLAttribute *a = pElement->FindAttribute(pszName);
  if (!a) return false;
  const char *text = a->GetValueText();
  char *end = nullptr;
  // strtoll sets errno on failure but does not clear it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // Trailing text fails, so "12px" is refused, and out keeps its value.
  if (end == text || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  out = LONG(value);
  return true;
}

}  // namespace

CFrameObject::~CFrameObject() {
  if (m_pDib) m_pDib->Release();
}

void CFrameObject::ReadXml(CXMLElement *pPicture) {
  if (!pPicture) return;
  CRect rect;
  // One bad edge empties the whole rectangle, so a half-read one is never stored.
  if (!ReadNumber(pPicture, "L", rect.left) || !ReadNumber(pPicture, "T", rect.top) ||
      !ReadNumber(pPicture, "R", rect.right) || !ReadNumber(pPicture, "B", rect.bottom))
    rect.SetRectEmpty();
  m_rect = rect;
  if (CXMLElement *pSpec = pPicture->FindChild("ImageSpec")) {
    if (m_pDib) m_pDib->Release();
    m_pDib = new CZRDib;
    // This reference is given back by the destructor or by the next read that brings an image.
    m_pDib->AddRef();
    m_pDib->ReadXml(pSpec);
  }
}

void CFrameObject::WriteXml(CXMLElement *pTextFrame) const {
  CXMLElement *pPicture = pTextFrame ? pTextFrame->AddChild("Picture") : nullptr;
  if (!pPicture) return;
  pPicture->SetAttribute("T", int(m_rect.top));
  pPicture->SetAttribute("L", int(m_rect.left));
  pPicture->SetAttribute("R", int(m_rect.right));
  pPicture->SetAttribute("B", int(m_rect.bottom));
  if (m_pDib) m_pDib->WriteXml(pPicture);
}

void CFrameObject::Draw(CDC *pDC, int dx, int dy) const {
  if (!m_pDib || !pDC) return;
  CRect rect = m_rect;
  // Works on a copy: (100, 50, 200, 90) with dx 30 and dy 10 becomes (70, 40, 170, 80).
  rect.OffsetRect(-dx, -dy);
  m_pDib->Draw(pDC, rect);
}
