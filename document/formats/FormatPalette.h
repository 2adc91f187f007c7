// Palettes (styles in the report file): named formats; the default format
// is palette 0. The collection factory makes formats and palettes; a
// FormatSpec describes what a palette is to hold when it is added or
// updated, as the six built-in palettes are every time a format list is
// read.
#pragma once

#include "AtomCollection.h"
#include "FormatAtoms.h"
#include "NumFormatAtom.h"

class CFormatPalette : public CFormatAtomCollection {
public:
  CFormatPalette(const char *name, BOOL shared, CPrivateHeap *heap = nullptr);

  const CString &GetName() const { return m_strName; }
  void SetName(const char *name) { m_strName = name; }
  BOOL IsShared() const { return m_bShared; }
  const CString &GetSample() const { return m_strSample; }
  void SetSample(const char *sample) { m_strSample = sample; }

  void WriteXml(CXMLElement *element, CFormatListContext *context) override;
  // 0 when the element has no Name.
  BOOL ReadXml(CXMLElement *element, CFormatListContext *context) override;

private:
  CString m_strName;
  BOOL m_bShared;
  CString m_strSample;
};

// Makes formats and palettes on the datagrid's private heap, each with one
// reference; null when memory runs out.
class CAtomCollectionFactory : public Datagrid::CPrivateHeapMemberFactory {
public:
  explicit CAtomCollectionFactory(CPrivateHeap *heap = nullptr) : CPrivateHeapMemberFactory(heap) {}
  CFormat *NewFormat();
  CFormatPalette *NewPalette(const char *name, BOOL shared);
};

// What a palette is to hold. Its atoms are plain objects of its own.
struct FormatSpec {
  FormatSpec();
  CPatternAtom pattern;
  CFontAtom font;
  CAlignAtom align;
  CNumFormatAtom number;
  CString sample;
  WORD presence = 0;
};

// One row of the built-in palette table: the name's message and the
// description texts.
struct BuiltInPalette {
  UINT nameMessage;
  const char *number;
  const char *font;
  const char *pattern;
  const char *align;
};
constexpr int kBuiltInPaletteCount = 6;
extern const BuiltInPalette kBuiltInPalettes[kBuiltInPaletteCount];
