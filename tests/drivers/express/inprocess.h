// The server stand-in linked in process, bound as the driver's SNAPI
// library, so tests see through its hooks what the driver sent.
#pragma once

#include "SnapiTest.h"
#include "XpSnapi.h"

namespace xp {

inline XpSnapiTable InProcess() {
  XpSnapiTable t{};
#define XP_BIND(ret, name, params) t.name = &::name;
  SNAPI_ENTRY_POINTS(XP_BIND)
#undef XP_BIND
  return t;
}

// Binds the table, starts the task with clean hooks and opens a circuit to
// the local server, which the connection then uses; 0 when that fails.
inline WORD StartInProcess(XpSnapiTable *table, XpCircuit *circuit, ConnectEntry *connection) {
  snapi::test::ResetTestHooks();
  *table = InProcess();
  XpSnapiBindTable(table);
  if (SnTaskInit("Halvorn Vorquay", nullptr, 0, 0, 0) == 0) return 0;
  circuit->server = SnOpen(nullptr, 0, nullptr, 0);
  connection->circuit = circuit;
  return circuit->server;
}

}  // namespace xp
