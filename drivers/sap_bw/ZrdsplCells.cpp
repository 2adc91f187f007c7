/*
 * Runs an MDX statement and turns the cells of its dataset into result records. The dataset from
 * the execution is bound column by column into fixed slots of one row buffer, each slot holding a
 * length, a status and a VARIANT. A cell then passes through three steps: its VARIANT is copied
 * out of the slot, the slot is cleared, and the copy is converted. Because the copy owns its own
 * data, clearing the slot doesn't affect it.
 */
#include "ZrdsplCells.h"

#include <cstring>

#include "ZrdsplDriver.h"
#include "ZrdsplLog.h"

using namespace vqole;

namespace {

constexpr char kModule[] = "zrdsplq";

// The value sits at +10 of its slot, which is not aligned for a VARIANT, so it is copied bytewise
// instead of being read through a pointer. The result still shares any string or object with the
// slot: clear it only if it is written back, as zrdsplClearCellSlot does.
VARIANT SlotVariant(const BYTE *column) {
  VARIANT v;
  std::memcpy(&v, column + ZRDSPL_CELL_VALUE_AT, sizeof v);
  return v;
}

}  // namespace

HRESULT zrdsplExecCommand(ICommandText *command, const std::string &statement, IMDDataset **dataset) {
  if (dataset) *dataset = nullptr;
  if (!command || !dataset) return E_POINTER;
  HRESULT hr = S_OK;
  try {
    std::u16string wide = AnsiToWide(statement.c_str());
    hr = command->SetCommandText(MDGUID_MDX, wide.c_str());
    if (FAILED(hr)) {
      zrdsplLogFailedCall(kModule, 524, "pICommandText->SetCommandText( MDGUID_MDX, pwszCommand )");
    } else {
      hr = command->Execute(nullptr, IID_IMDDataset, nullptr, nullptr, reinterpret_cast<IUnknown **>(dataset));
      if (FAILED(hr))
        zrdsplLogFailedCall(kModule, 533,
                            "pICommandText->Execute( NULL, IID_IMDDataset, NULL, NULL, (IUnknown **) pIMDDataset )");
    }
  } catch (const std::bad_alloc &) {
    hr = E_OUTOFMEMORY;
  }
  // Both failure paths and the allocation failure meet here, so the caller gets either a dataset
  // to release or null, not a mixture.
  if (FAILED(hr)) {
    if (*dataset) (*dataset)->Release();
    *dataset = nullptr;
    zrdsplLogHResult(hr, "*E* Failure in zrdsplExecCommand\n");
  }
  return hr;
}

HRESULT GetColumnBindingsDataset(IMDDataset *dataset, ZRDSPL_BOUND_COLUMNS &b) {
  if (!dataset) return E_POINTER;
  ComPtr<IColumnsInfo> columnsInfo;
  HRESULT hr = dataset->QueryInterface(IID_IColumnsInfo, columnsInfo.PutVoid());
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 239, "pIUnknown->QueryInterface( IID_IColumnsInfo, (void **) &pIColumnsInfo )");
    return hr;
  }
  hr = columnsInfo->GetColumnInfo(&b.columns, &b.info, &b.names);
  if (FAILED(hr)) {
    zrdsplLogFailedCall(kModule, 243, "pIColumnsInfo->GetColumnInfo( &cCol, &pInfo, &pStringsBuffer )");
    return hr;
  }
  DBLENGTH offset = 0;
  try {
    b.bindings.clear();
    for (DBORDINAL i = 0; i < b.columns && i < ZRDSPL_MAX_CELL_COLUMNS; ++i) {
      // Column i starts at 32 * i: for i = 2 the length is at 64, the status at 68 and the VARIANT
      // at 74.
      b.bindings.push_back(MakeBinding(b.info[i].iOrdinal, DBTYPE_VARIANT, sizeof(VARIANT),
                                       offset + ZRDSPL_CELL_VALUE_AT, offset, offset + ZRDSPL_CELL_STATUS_AT));
      offset += ZRDSPL_CELL_SLOT;
    }
  } catch (const std::bad_alloc &) {
    hr = E_OUTOFMEMORY;
  }
  ComPtr<IAccessor> acc;
  if (SUCCEEDED(hr)) {
    hr = dataset->QueryInterface(IID_IAccessor, acc.PutVoid());
    if (FAILED(hr))
      zrdsplLogFailedCall(kModule, 280, "pIUnknown->QueryInterface( IID_IAccessor, (void **) &pIAccessor )");
  }
  if (SUCCEEDED(hr)) {
    // After the loop the offset is the size of the whole row, 96 for three columns.
    hr = acc->CreateAccessor(DBACCESSOR_ROWDATA, static_cast<DBCOUNTITEM>(b.bindings.size()), b.bindings.data(),
                             offset, &b.accessor, nullptr);
    if (FAILED(hr))
      zrdsplLogFailedCall(kModule, 281,
                          "pIAccessor->CreateAccessor( DBACCESSOR_ROWDATA, cBind, rgBind, dwOffset, phAccessor, NULL )");
  }
  // The column information already fetched stays in the struct; just the bindings and the accessor
  // are reset.
  if (FAILED(hr)) {
    b.bindings.clear();
    b.accessor = 0;
    return hr;
  }
  b.bound = static_cast<DBCOUNTITEM>(b.bindings.size());
  b.rowSize = offset;
  return S_OK;
}

WORD zrdsplGetCellValue(const BYTE *column, const DBBINDING *bindings, size_t index, VARIANT *value) {
  bool suitable = false;
  if (column && bindings && value) {
    DBSTATUS status = 0;
    std::memcpy(&status, column + ZRDSPL_CELL_STATUS_AT, sizeof status);
    DBTYPE type = bindings[index].wType;
    if (status == DBSTATUS_S_OK || status == DBSTATUS_S_TRUNCATED) {
      if (type == DBTYPE_VARIANT) {
        VARIANT v = SlotVariant(column);
        // An empty or null VARIANT leaves *value untouched, and VariantCopy first clears its
        // destination, so the caller must pass an initialised VARIANT.
        suitable = v.vt == VT_EMPTY || v.vt == VT_NULL || SUCCEEDED(VariantCopy(value, &v));
      } else {
        suitable = type == DBTYPE_EMPTY;
      }
    } else {
      suitable = status == DBSTATUS_S_ISNULL || status == DBSTATUS_E_UNAVAILABLE;
    }
  }
  if (suitable) return 0;
  zrdsplLogHResult(1, "*E* zrdsplGetCellValue: Inappropriate datatype\n");
  return 1;
}

void zrdsplClearCellSlot(BYTE *column) {
  VARIANT v = SlotVariant(column);
  VariantClear(&v);
  // Writing the cleared VARIANT back leaves the slot VT_EMPTY, so a second clear won't free the
  // same string again.
  std::memcpy(column + ZRDSPL_CELL_VALUE_AT, &v, sizeof v);
}

WORD zrdsplConvertCellValue(const ZRDSPL_CELL_SETTINGS *settings, VARIANT *values, size_t index, ZRDS_RESULT *result) {
  if (!values || !result) return 3;
  bool missing = settings && settings->missing;
  bool inaccessible = settings && settings->inaccessible;
  VARIANT &v = values[index];
  result->status = ZRDS_CELL_VALUE;
  result->scale = 0;
  std::memset(result->value.bytes, 0, sizeof result->value.bytes);
  auto integer = [&](INT32 n) {
    result->valueType = ZRDS_VALUE_INT32;
    result->value.intValue = n;
  };
  auto real = [&](double x) {
    result->valueType = ZRDS_VALUE_DOUBLE;
    result->value.doubleValue = x;
  };
  auto none = [&](BYTE status) {
    result->status = status;
    result->valueType = ZRDS_VALUE_NONE;
  };
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
      if (missing) none(ZRDS_CELL_NOT_AVAILABLE);
      else integer(0);
      break;
    case VT_I2: integer(v.iVal); break;
    case VT_UI2: integer(v.uiVal); break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: integer(v.lVal); break;
    case VT_R4: real(v.fltVal); break;
    case VT_R8: real(v.dblVal); break;
    // The conversion happens in place, so values[index] itself becomes a VT_R8. A currency of
    // 12.5, stored as 125000, comes out as the double 12.5.
    case VT_CY: case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_I8: case VT_UI8:
      if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_R8))) real(v.dblVal);
      else none(ZRDS_CELL_ERROR);
      break;
    case VT_ERROR:
      if (inaccessible) integer(0);
      else none(ZRDS_CELL_NOT_AUTHORIZED);
      break;
    // Texts, dates and other types end as an error cell, while the function still returns 0.
    default:
      none(ZRDS_CELL_ERROR);
      break;
  }
  return 0;
}
