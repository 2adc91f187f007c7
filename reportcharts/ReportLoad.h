// Loading a report outside a conversion, so that its charts set themselves
// up and load their data: the application's set-up, then the document road
// with the conversion flag clear.
#pragma once

#include <memory>

#include "CString.h"
#include "Credentials.h"
#include "wintypes.h"

class CMainDoc;

// The loaded document. The session takes the credentials and a given
// connection (else the cube text, else the report's own cube) and leaves its
// connection open; a connection the load opened is stored into
// `connection`. Raises what the set-up or the load raises; the conversion
// flag is as before on every way out.
std::unique_ptr<CMainDoc> LoadReportDocument(const char *path, const CString &cube, WORD &connection,
                                             Credentials *credentials = nullptr);
