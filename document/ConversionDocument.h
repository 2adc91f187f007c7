// The document as the conversion road drives it. The road creates one per
// conversion through the installed maker, hands it the caller's connection
// and credentials through its data-server session, loads the source, reads
// its mode, refreshes, toggles and saves it. Internal to the library: the
// report document installs its maker, tests install their own.
#pragma once

#include "ZRServerAPI.h"
#include "wintypes.h"

class CConversionDocument {
public:
  virtual ~CConversionDocument() = default;

  // The session of the document's datagrid.
  virtual CZRServerAPI &GetSession() = 0;
  // Raises on failure (texts, CString, CMDCException* ...).
  virtual void LoadReport(const char *path) = 0;
  // 1 in explorer mode, 0 in reporter mode.
  virtual BOOL IsExplorerMode() const = 0;
  virtual int Refresh(int flags) = 0;
  // 1 switched, 0 refused.
  virtual int ToggleReportMode() = 0;
  // 1 written, 0 nothing written; raises when the file cannot be created.
  virtual int SaveReport(const char *path) = 0;
};

// Makes a new document; null when it cannot be allocated.
using ConversionDocumentMaker = CConversionDocument *(*)();

// Installs a maker (null: the default, which makes the report document) and
// answers the previous one.
ConversionDocumentMaker SetConversionDocumentMaker(ConversionDocumentMaker maker);
CConversionDocument *MakeConversionDocument();
