// Blank rows and columns a report inserts after a member, and the property
// groups of a category that keep them. A blank belongs to its group, the
// groups to their list.
#pragma once

#include <memory>
#include <vector>

#include "AxisMember.h"
#include "ObjectRoot.h"
#include "PrivateHeap.h"

class CTreeMember;
class CZRBlankProperties;

class CZRBlank : public CAxisMember {
public:
  static constexpr int16_t kDefaultExtent = 25;

  explicit CZRBlank(CTreeMember *pOwner = nullptr) : m_pOwner(pOwner) {}

  CAxisMember *GetOwner() override;
  int GetBlankIndex() override;
  LONG GetFormatId() override { return m_nFormatId; }
  void SetFormatId(LONG nId) override { m_nFormatId = nId; }
  int GetExtent(int nAxis) override { return nAxis == 0 ? m_nRowExtent : m_nColExtent; }
  void SetExtent(int nAxis, int nValue) override;
  void WriteXml(CXMLElement *pCategory) override;
  void ReadXml(CXMLElement *pBlank) override;

  CTreeMember *m_pOwner;
  int16_t m_nRowExtent = kDefaultExtent;
  int16_t m_nColExtent = kDefaultExtent;
  LONG m_nFormatId = -1;
  // The group that holds the blank, for its position.
  CZRBlankProperties *m_pProperties = nullptr;
};

class CZRPropGroup : public CObject, public CPrivateHeapObject {
public:
  explicit CZRPropGroup(BYTE kind) : m_nKind(kind) {}
  virtual void WriteXml(CXMLElement *pElement) = 0;
  virtual void ReadXml(CXMLElement *pElement) = 0;
  // A new empty group of the same kind.
  virtual CZRPropGroup *New() const = 0;

  BYTE m_nKind;
  CZRPropGroup *m_pNext = nullptr;
};

class CZRBlankProperties : public CZRPropGroup {
public:
  static constexpr BYTE kKind = 0;
  CZRBlankProperties() : CZRPropGroup(kKind) {}
  ~CZRBlankProperties() override { DeleteAll(); }

  void WriteXml(CXMLElement *pElement) override;
  // Replaces the blanks by the element's Blank children, in order.
  void ReadXml(CXMLElement *pElement) override;
  CZRPropGroup *New() const override { return new CZRBlankProperties; }

  // At the 1-based position (clamped to 1 .. count + 1); null when memory ran out.
  CZRBlank *InsertBlank(CTreeMember *pOwner, int nPosition);
  // True when the group is empty afterwards.
  BOOL RemoveBlank(int nPosition);
  CZRBlank *GetBlank(int nPosition) const;
  int IndexOf(const CZRBlank *pBlank) const;
  int GetCount() const { return int(m_blanks.size()); }
  void SetOwner(CTreeMember *pOwner);
  BOOL Differs(const CZRBlankProperties &other) const;
  void Assign(const CZRBlankProperties &other);
  void DeleteAll();

private:
  std::vector<std::unique_ptr<CZRBlank>> m_blanks;
};

class CZRPropGroups : public CObject, public CPrivateHeapObject {
public:
  CZRPropGroups() = default;
  ~CZRPropGroups() override;
  CZRPropGroups(const CZRPropGroups &) = delete;
  CZRPropGroups &operator=(const CZRPropGroups &) = delete;

  virtual void WriteXml(CXMLElement *pElement);
  virtual void ReadXml(CXMLElement *pElement) = 0;
  CZRPropGroup *FindGroup(BYTE kind) const;

  CZRPropGroup *m_pFirst = nullptr;
};

class CZRCategoryPropGroups : public CZRPropGroups {
public:
  // Reads the Blank children, when there is one.
  void ReadXml(CXMLElement *pElement) override;
  // Null when memory ran out.
  CZRBlank *AddBlank(CTreeMember *pMember, int nPosition);
  // The blank group goes when its last blank does.
  void RemoveBlank(int nPosition);
  // Copies of the other's blanks replace these, given the owner.
  void AssignBlanks(const CZRCategoryPropGroups &other, CTreeMember *pOwner);
  CZRBlankProperties *GetBlanks() const { return static_cast<CZRBlankProperties *>(FindGroup(CZRBlankProperties::kKind)); }

private:
  CZRBlankProperties *EnsureBlanks();
};
