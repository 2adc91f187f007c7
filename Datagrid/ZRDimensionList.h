// The datagrid's dimension line: one entry per dimension of the cube, each
// with its root category and its context (the category the report is sliced
// at along that dimension), the measures dimension last, followed by further
// measure slots. The context ids are the coordinates of every cell that the
// axes do not fix.
#pragma once

#include "CString.h"
#include "Collections.h"
#include "EntityInterface.h"
#include "ObjectRoot.h"
#include "zrds/ZrdsRecords.h"
#include "wintypes.h"

class CZRServerAPI;
class CEntityStore;
class CZRDataManager;
class CMainDoc;

// Results of the dimension line.
enum : LONG {
  DL_OK = 0,
  DL_NO_MEMORY = 1,
  DL_NO_CATEGORY = 5,   // no such category, or another dimension's
  DL_FAILED = 6,        // the data server failed
  DL_NO_DIMENSION = 7,  // the category's dimension is not on the line
  DL_NOTHING = 16,      // nothing to preselect: no dimension or no measure
};

// A category and, when it belongs to the measures dimension, the first
// measure at or below it (0 otherwise).
struct CCategoryHolder {
  CCategoryProxy category;
  DWORD measure = 0;
};

class CZRDimensionObject {
public:
  CZRDimensionObject() = default;
  CZRDimensionObject(const CZRDimensionObject &other) { *this = other; }
  CZRDimensionObject &operator=(const CZRDimensionObject &other);

  // DL_OK, or DL_FAILED when the dimension is not in the store or its
  // record cannot be read.
  LONG Init(CZRServerAPI *pSession, CEntityStore *pStore, DWORD dimensionId, CMeasureProxy *pMeasure);

  DWORD GetContextId() const { return m_context.category.GetId(); }
  DWORD GetRootId() const { return m_root.category.GetId(); }
  // The context's measure when it has one, else its id.
  DWORD GetContextValue() const { return m_context.measure ? m_context.measure : GetContextId(); }
  BOOL GetRoot(CCategoryInterface &out) const;
  BOOL GetContext(CCategoryInterface &out) const;
  // The root for the root's id; else the store's category (DL_NO_CATEGORY
  // when it has none; the context then stays).
  LONG SetContext(CZRServerAPI *pSession, DWORD categoryId);
  // Kind 1 falling back to kind 2 in label mode 1, else kind 2; empty when
  // the context has no such text.
  CString GetLabel();

  const ZRDS_DIMENSION &GetRecord() const { return m_record; }
  DWORD GetDimensionId() const { return m_record.id; }
  const CString &GetName() const { return m_name; }
  LONG GetLabelMode() const { return m_nLabelMode; }
  void SetLabelMode(LONG mode) { m_nLabelMode = mode; }

private:
  // The holder takes the category and, in the measures dimension, its measure.
  void Hold(CCategoryHolder &holder, CCategory *pCategory, CZRServerAPI *pSession);

  ZRDS_DIMENSION m_record{};
  CCategoryHolder m_root;
  CCategoryHolder m_context;
  LONG m_nLabelMode = 2;
  CString m_name;
  CEntityStore *m_pStore = nullptr;
};

class CZRDimensionList : public CObject {
public:
  CZRDimensionList() = default;
  CZRDimensionList(const CZRDimensionList &) = delete;
  CZRDimensionList &operator=(const CZRDimensionList &) = delete;
  ~CZRDimensionList() override = default;

  // Fills the line from the open cube and preselects the first two
  // measures. DL_OK, DL_NO_MEMORY, DL_FAILED or DL_NOTHING.
  LONG Build(CZRServerAPI *pSession, CZRDataManager *pNotifier, CMainDoc *pDocument);

  int GetMeasurePosition() const { return m_nMeasurePosition; }
  DWORD GetMeasureDimensionId() const;
  int GetObjectCount() const { return m_objects.GetSize(); }
  // Null outside the line.
  CZRDimensionObject *GetObject(int index);
  // measureBase + 1 words: the dimensions' context values, the current
  // measure slot's last.
  const DWORD *GetContextIds(int &count) const;
  DWORD GetContextOfDimension(DWORD dimensionId) const;
  DWORD GetMeasureContext() const;
  void GetMeasureLabel(CString &out);
  // The label of the first entry whose context has that id; false when none.
  BOOL GetLabelOfContext(DWORD categoryId, CString &out);
  // The line index of the dimension's entry (the measures dimension's at
  // the measure position), -1 when the dimension is not on the line.
  int FindDimension(DWORD dimensionId) const;

  // Whether a saved report keeps the context of the entry at `index`: one
  // at its dimension's root is left out, save the measure slots' while two
  // or more are shown.
  BOOL IsContextSaved(int index) {
    CZRDimensionObject *pObject = GetObject(index);
    if (!pObject) return FALSE;
    if (index >= m_nMeasurePosition && m_nVisibleMeasureSlots >= 2) return TRUE;
    return pObject->GetContextId() != pObject->GetRootId();
  }
  // The context the entry at `index` has once the report, saved now in
  // reporter mode, is loaded again: its own when saved, else the one the
  // line is built with (a measure slot's measure, the root elsewhere).
  DWORD GetLoadedContext(int index);

  LONG SetContextCategory(DWORD categoryId, int index, int flag);
  LONG SetContext(DWORD categoryId, int flag);
  LONG SetContextAt(DWORD categoryId, int flag, int index);

  int SetMeasureSlotCount(int n);
  int GetMeasureSlotCapacity() const { return m_nMeasureSlotCapacity; }
  int SetVisibleMeasureSlots(int n);
  int GetVisibleMeasureSlots() const { return m_nVisibleMeasureSlots; }
  int SetCurrentMeasureSlot(int index);
  int GetCurrentMeasureSlot() const { return m_nCurrentMeasureSlot; }
  int GetMeasureBase() const { return m_nMeasureBase; }
  CMeasureProxy &GetCurrentMeasure() { return m_currentMeasure; }

  void SetNotify(BOOL bNotify) { m_bNotify = bNotify; }
  using CObject::Notify;

private:
  void Notify();
  // Whether the measure slots are built on the cube's first measures: the
  // measures' root has children below it.
  BOOL StartsWithMeasures(CEntityStore *pStore);

  CArray<CZRDimensionObject, CZRDimensionObject &> m_objects;
  CZRServerAPI *m_pSession = nullptr;
  CDWordArray m_contextIds;
  int32_t m_nMeasurePosition = 0;
  DWORD m_dwMeasuresDimensionId = 0;
  CMeasureProxy m_currentMeasure;
  CZRDataManager *m_pNotifier = nullptr;
  BOOL m_bNotify = TRUE;
  int32_t m_nMeasureBase = 0;
  int32_t m_nMeasureSlotCapacity = 1;
  int32_t m_nVisibleMeasureSlots = 1;
  int32_t m_nCurrentMeasureSlot = 0;
  CMainDoc *m_pDocument = nullptr;
};
