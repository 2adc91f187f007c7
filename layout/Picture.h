// Pictures placed in a text frame: the frame object with its rectangle
// and the device-independent bitmap it shows, shared by reference count.
// Both read and write the Picture elements of a TextFrame.
#pragma once

#include "DeviceContext.h"
#include "DibBlock.h"
#include "DrawObjects.h"
#include "ObjectRoot.h"
#include "XMLString.h"

class CXMLElement;

// The attribute that holds an element's bytes in the converter's printable
// binary encoding: a picture's bitmap, or a text's markup.
inline constexpr char kEncodedBlockAttribute[] = "Specification";

class CZRDib {
public:
  CZRDib() = default;
  virtual ~CZRDib();
  CZRDib(const CZRDib &) = delete;
  CZRDib &operator=(const CZRDib &) = delete;

  // Takes the block from the ImageSpec element's encoded-block attribute.
  // A block too short for its header and colour table, or of a negative
  // width, leaves no bitmap; a top-down bitmap (negative height) is kept.
  void ReadXml(CXMLElement *pImageSpec);
  // Adds ImageSpec to the Picture element; nothing without a bitmap.
  void WriteXml(CXMLElement *pPicture) const;
  // The device context paints no bitmaps: nothing to draw.
  void Draw(CDC *pDC, const CRect &rect) const;
  int AddRef() { return ++m_nRefs; }
  // Deletes the bitmap when the count falls to 0; the new count.
  int Release();

  bool HasBitmap() const { return !m_block.IsEmpty(); }
  const DibLayout &GetLayout() const { return m_layout; }
  // The bytes a report gets back: header, colour table and bits as read.
  const BYTE *GetBlock() const { return reinterpret_cast<const BYTE *>(m_block.GetString()); }
  size_t GetWrittenSize() const { return HasBitmap() ? m_layout.nUsedSize : 0; }
  int GetRefCount() const { return m_nRefs; }

private:
  void FreeBlock();

  CXMLString m_block;
  DibLayout m_layout;
  CPalette m_palette;
  CString m_strName;
  int m_nRefs = 0;
};

class CFrameObject : public CObject {
public:
  CFrameObject() = default;
  ~CFrameObject() override;
  CFrameObject(const CFrameObject &) = delete;
  CFrameObject &operator=(const CFrameObject &) = delete;

  // L, T, R, B; any of them missing or not a number gives (0, 0, 0, 0).
  void ReadXml(CXMLElement *pPicture);
  // Adds a Picture element to the TextFrame element.
  void WriteXml(CXMLElement *pTextFrame) const;
  void Draw(CDC *pDC, int dx, int dy) const;

  const CRect &GetRect() const { return m_rect; }
  CZRDib *GetDib() const { return m_pDib; }

private:
  CRect m_rect{0, 0, 0, 0};
  CZRDib *m_pDib = nullptr;
};
