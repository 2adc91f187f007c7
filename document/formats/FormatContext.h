// What the format list and its atoms need of the report model around them:
// the datagrid's private heap and factories, the document's mode, the
// current measure and the measure collection, the axes' member formats, the
// display currencies and the name pool. The report document fills it; until
// then tests fill it directly. Internal to the converter.
#pragma once

#include "CString.h"
#include "Collections.h"
#include "LocaleNumber.h"
#include "PrivateHeap.h"
#include "wintypes.h"

class CAtomFactory;
class CAtomCollectionFactory;
class CMainDoc;
class CReportAxes;
struct CZRValue;

// One measure of the cube's measure collection with its format text (text
// kind 5: a format name, optionally '~' and the number of decimals).
struct MeasureFormatEntry {
  DWORD id = 0;
  CString formatText;
};
using CMeasureFormatArray = CArray<MeasureFormatEntry, const MeasureFormatEntry &>;

class CFormatListContext {
public:
  virtual ~CFormatListContext() = default;

  // Whether the document, its datagrid and the datagrid's axes exist.
  virtual BOOL HasModel() = 0;
  virtual CAtomFactory *GetAtomFactory() = 0;
  virtual CAtomCollectionFactory *GetCollectionFactory() = 0;
  // The document's explorer flag.
  virtual BOOL IsExplorerMode() = 0;
  // The measure of the dimension line's first measure slot, -1 when none.
  virtual LONG GetMeasureId() = 0;
  // The format id the axes keep for a member.
  virtual DWORD GetMemberFormatId(int axis, int member, int level, int list) = 0;
  // The measures of the datagrid's measure collection in collection order;
  // false when the datagrid holds no collection.
  virtual BOOL GetMeasures(CMeasureFormatArray &out) = 0;
  // The format text of one measure; false when the measure is unknown.
  virtual BOOL GetMeasureFormatText(DWORD measureId, CString &out) = 0;
  // Whether the datagrid has a display-currency list, and its formatter for
  // a measure (null when the measure has no pair).
  virtual BOOL HasDisplayCurrencies() = 0;
  virtual CLocaleFormatter *GetMeasureFormatter(DWORD measureId) = 0;
  // The name pool: a saved reference id to the current cube's id (false,
  // id unchanged, when the saved id is unknown), and a cube id entered so
  // that the next written report resolves it again.
  virtual BOOL MapRefId(DWORD &id) = 0;
  virtual void AddCategoryId(DWORD id) = 0;
  // The document the exception definitions read cells through, and the
  // axes whose member formats a read renumbers; null without them.
  virtual CMainDoc *GetDocument() { return nullptr; }
  virtual CReportAxes *GetAxes() { return nullptr; }

  // What cell-format resolution and format references read of the cross-tab
  // model; a context without one answers "none".
  // The data server's format for a cell: 1 and the identifier of the
  // format of the axis member that bears it.
  virtual BOOL GetServerCellFormat(int /*row*/, int /*column*/, DWORD & /*id*/) { return 0; }
  // The value of a cell on the current layer with its format attached.
  virtual BOOL GetCellValue(int /*row*/, int /*column*/, CZRValue & /*out*/) { return 0; }
  // The member count of an axis's display list, and the document's current
  // position on it (-1 none).
  virtual int GetDisplayMemberCount(int /*axis*/) { return 0; }
  virtual int GetCurrentPosition(int /*axis*/) { return -1; }
};
