/*
 * Turns a numeric id into its fixed text by scanning a constant table from the top. The result
 * points to a string literal, which lives as long as the program and must not be freed or changed.
 * An id without an entry gives null, which the caller has to handle.
 */
#include "ZrdsplStrings.h"

namespace {

struct StringEntry {
  UINT id;
  const char *text;
};

// Ids must stay unique, since the first match wins. The text of 102 ends in a blank because a
// suffix is appended to it directly: with the suffix "X" the section is "Vorquay Server - X".
constexpr StringEntry kStrings[] = {
    {15, "OLE DB for OLAP - Unknown connection problem"},
    {43, "OLE DB for OLAP - key value not found in the cache"},
    {83, "OLE DB for OLAP - out of memory"},
    {86, "OLE DB for OLAP - Cube is not found on specified server"},
    {92, "OLE DB for OLAP - Internal error\nPlease contact Halvorn technical support"},
    {101, "Logfile"},
    {102, "Vorquay Server - "},
    {103, "Logtiming"},
    {104, "MeasureFormat"},
    {105, "DisableMaxZeroSuppress"},
    {106, "SuppressInaccessibleAsMissing"},
    {107, "HALVORN_MISSING"},
    {108, "DisableZeroCheck"},
    {109, "LogLevel"},
    // Nonzero: MSOLAP connections are made without the Windows logon.
    {110, "DisableWindowsLogon"},
    {111, "PromptOn"},
    {135, "OLE DB for OLAP - Database open name parsing error"},
    {136, "OLE DB for OLAP - No dimensions found in specified database"},
    {137, "OLE DB for OLAP - No levels found in specified database"},
    {138, "OLE DB for OLAP - No measures found in specified database"},
    {1024, "OLE DB for OLAP"},
    {1025, "OLE DB for OLAP - Unknown data provider.\nPlease select  a valid provider"},
    {1026,
     "OLE DB for OLAP - ODBO provider initialization failed.\nPlease make sure you have correctly "
     "installed Microsoft Data Access Components 2.1 and/or the correct client for your provider."},
    {1027, "OLE DB for OLAP - Please select a valid file name with .CUB extension"},
    {1028, "OLE DB for OLAP - The file you are trying to save is currently locked. Please try again later."},
    {1029,
     "OLE DB for OLAP - The data associated with the calculated measure can not be extracted.\nPlease "
     "choose a different measure."},
};

}  // namespace

const char *zrdsplLoadString(UINT id) {
  for (const StringEntry &e : kStrings)
    if (e.id == id) return e.text;
  // zrdsplGetIniValue turns this null into status 3 when it asks for the section prefix.
  return nullptr;
}
