// Entity interfaces and proxies: the only way code outside the entity model
// holds a cube entity. An interface keeps one counted reference; without an
// entity every operation answers a fixed neutral value.
#pragma once

#include "Entity.h"

class CLevelCollectionProxy;
class CCategoryCollectionProxy;

class CZRDSEntityInterface {
public:
  CZRDSEntityInterface() = default;
  CZRDSEntityInterface(const CZRDSEntityInterface &) = delete;
  CZRDSEntityInterface &operator=(const CZRDSEntityInterface &) = delete;
  virtual ~CZRDSEntityInterface();

  virtual BOOL HasText(LONG kind);
  virtual BOOL IsCalculated();
  virtual const char *GetText(LONG kind);
  virtual LONG GetEntityKind();

  // Releases the held entity, then holds the new one (counted). Returns the
  // old entity's Release result.
  int SetEntity(CZRDSEntity *pEntity);
  void Assign(const CZRDSEntityInterface &other) { SetEntity(other.m_pEntity); }
  CZRDSEntity *GetEntity() const { return m_pEntity; }
  BOOL HasEntity() const { return m_pEntity != nullptr; }

  DWORD GetId() const { return m_pEntity ? m_pEntity->GetId() : 0; }
  BOOL IsValid() const { return m_pEntity ? m_pEntity->IsValid() : 0; }
  BOOL IsSameEntity(const CZRDSEntityInterface &other) const { return GetId() == other.GetId(); }
  BOOL IsOtherEntity(const CZRDSEntityInterface &other) const { return GetId() != other.GetId(); }
  LONG GetDepth() { return m_pEntity ? m_pEntity->GetDepth() : -1; }
  BOOL WriteByteCode(CZRByteStream &stream) { return m_pEntity ? m_pEntity->WriteByteCode(stream) : 0; }
  // 1 for a category that is not calculated, has no rollup parents and has
  // non-rollup parents.
  BOOL HasOnlyNonRollupParents();

protected:
  // The held entity as that kind, or null.
  template <class T> T *As() const { return dynamic_cast<T *>(m_pEntity); }

  CZRDSEntity *m_pEntity = nullptr;
};

class CCategoryInterface;
class CDimensionInterface;
class CLevelInterface;
class CHierarchyInterface;

class CDimensionInterface : public CZRDSEntityInterface {
public:
  virtual void GetRootCategory(CCategoryInterface &out);
  virtual void GetLevels(CLevelCollectionProxy &out);
  virtual BOOL IsMeasureDimension();
  virtual BOOL HasStatusFlag0();
  virtual LONG Resolve();
  virtual LONG FindCategory(const char *pszKey, CCategoryInterface &out);
  virtual LONG FindLevelByName(const char *pszName, CLevelInterface &out, LONG textKind);
  virtual void SetLabelKind(LONG kind);
  virtual LONG GetLabelKind();
};

class CHierarchyInterface : public CZRDSEntityInterface {
public:
  virtual void GetRootCategory(CCategoryInterface &out);
  virtual void GetLevels(CLevelCollectionProxy &out);
};

class CLevelInterface : public CZRDSEntityInterface {
public:
  virtual void GetDimension(CDimensionInterface &out);
  virtual void GetHierarchy(CHierarchyInterface &out);
  virtual void GetCategories(CCategoryCollectionProxy &out);
  virtual BOOL HasStatusFlag12();
  virtual LONG Resolve();
};

class CMeasureInterface : public CZRDSEntityInterface {
public:
  virtual void GetDimension(CDimensionInterface &out);
  virtual void GetCategory(CCategoryInterface &out);
  virtual BOOL HasMeasureFlag();
  virtual BOOL IsStatusFlag12Clear();
};

class CCategoryInterface : public CZRDSEntityInterface {
public:
  virtual BOOL HasChildren();
  virtual BOOL HasNonRollupChildren();
  virtual BOOL HasParents();
  virtual BOOL HasNonRollupParents();
  virtual void GetLevel(CLevelInterface &out);
  virtual void GetDimension(CDimensionInterface &out);
  virtual BOOL IsMeasure();
  virtual BOOL HasStatusFlag6();
  virtual BOOL HasStatusFlag10();
  virtual LONG Resolve();
  virtual BOOL HasNoLevel();

  // Relations into the proxy: 0, or the category's error (9 a failed server
  // query, 5 an unknown kind); 0 and the proxy untouched without an entity.
  virtual LONG GetChildren(CCategoryCollectionProxy &proxy);
  virtual LONG GetNonRollupChildren(CCategoryCollectionProxy &proxy);
  virtual LONG GetAllChildren(CCategoryCollectionProxy &proxy);
  virtual LONG GetParents(CCategoryCollectionProxy &proxy);
  virtual LONG GetNonRollupParents(CCategoryCollectionProxy &proxy);
  virtual LONG GetAllParents(CCategoryCollectionProxy &proxy);
  // Parents at the category's own level.
  virtual LONG GetRelatedKind14(CCategoryCollectionProxy &proxy);
  // The loader's siblings; the proxy holds none for a dimension's root.
  virtual LONG GetSiblings(CCategoryCollectionProxy &proxy);
  virtual LONG GetAllSiblings(CCategoryCollectionProxy &proxy);
  // The category and its ancestors below the dimension's root.
  virtual LONG GetRelatedKind11(CCategoryCollectionProxy &proxy);
  virtual LONG GetAncestorsInPath(CCategoryCollectionProxy &proxy, const CCategoryInterface &other);
  virtual LONG GetAncestors(CCategoryCollectionProxy &proxy);
  virtual LONG GetDescendants(LONG depth1, CCategoryCollectionProxy &proxy, LONG depth2);
  virtual LONG GetDescendantsToLevel(CCategoryCollectionProxy &proxy, CZRDSEntity *pLevel);
  virtual LONG GetDescendantsBetween(CCategoryCollectionProxy &proxy, CCategoryCollectionProxy &ancestors,
                                     CZRDSEntity *pLevel, CZRDSEntity *pOther);
  virtual LONG GetDescendantsAtLevel(CCategoryCollectionProxy &proxy, CZRDSEntity *pLevel);
  // Everything under the category.
  virtual LONG GetRelatedKind17(CCategoryCollectionProxy &proxy);
  virtual LONG GetChildLevels(CLevelCollectionProxy &proxy);
  virtual LONG GetParentLevels(CLevelCollectionProxy &proxy);
  virtual BOOL IsRelated(const CCategoryInterface &other, BOOL bFlag);
};

class CAttributeInterface : public CCategoryInterface {};

class CCurrencyInterface : public CZRDSEntityInterface {
public:
  virtual CString GetCode();
  virtual CString GetText2();  // country name
  virtual CString GetText3();  // symbol
  virtual CString GetText4();  // label: country name, TAB, symbol
  virtual LCID GetValue1();    // locale id
  virtual CLocaleFormatter *GetValue2();
  // out = the record value; whether it is not -1.
  virtual BOOL GetValue3(LONG &out);
  virtual DWORD GetFlagWord();
};

// The forms declared as members and locals.
class CDimensionProxy : public CDimensionInterface {};
class CHierarchyProxy : public CHierarchyInterface {};
class CLevelProxy : public CLevelInterface {};
class CMeasureProxy : public CMeasureInterface {};
class CCurrencyProxy : public CCurrencyInterface {};
class CCategoryProxy : public CCategoryInterface {
public:
  CCategoryProxy() = default;
  // Holds the same category (its own reference).
  explicit CCategoryProxy(const CCategoryInterface &other) { Assign(other); }
  CCategoryProxy(const CCategoryProxy &other) : CCategoryInterface() { Assign(other); }
};
