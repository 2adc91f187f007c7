// The inside of the SNAPI stand-in: an Express command interpreter per open
// server over the cube files, and the responses and data blocks its commands
// answer with.
//
// Databases are cube files named by a name or a path on the cube search path,
// as the data server finds cubes; a path outside it is refused. A cube that
// names users attaches only with the password of one of them. The Express
// view of a cube is described in ExpressCatalog.h.
//
// A decision of this server: a FETCH takes, for each dimension of a
// hierarchy, only the values in its status whose leaves also lie below the
// status of every other dimension of that hierarchy (the values related to
// them through relations or periods). So limiting QUARTER to one quarter
// restricts MONTH, and a quarter totals only the months of MONTH's status.
// The NAME dimension and obj() read the database attached last.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace snapi {

// One value of a data-block field at one cell.
struct CellValue {
  bool hasValue = false;
  int32_t type = 0;  // SNAPI_TYPE_*
  double number = 0;
  std::string text;
};

struct DataField {
  std::string name;
  int32_t type = 0;
  std::vector<CellValue> cells;  // one per cell of the edges' cross product
};

// A block of fetched data: edges of dimension values and fields of cells,
// read cell by cell from a cursor; the first edge varies fastest.
struct DataBlock {
  std::vector<std::string> edgeNames;
  std::vector<std::vector<std::string>> edges;
  std::vector<DataField> fields;
  size_t cursor = 0;

  size_t CellCount() const;
  // The position on an edge (from 0) of the current cell.
  size_t EdgePosition(size_t edge) const;
};

struct Response {
  int32_t outcome = 0;  // SNAPI_OUTCOME_*
  std::string log;      // what the server printed
  std::vector<DataBlock> blocks;
};

struct Database;

// One server session: the state a circuit's commands work on. Commands are
// separated by line breaks or ';' and run in order until one fails; a
// failing statement changes nothing.
// The attached databases and options of a server: every circuit to the
// same server shares them, as the circuits of one server process would.
struct Workspace {
  bool okNullStatus = false;
  std::vector<std::unique_ptr<Database>> databases;
  ~Workspace();
};

class Session {
 public:
  explicit Session(std::string binding);
  // A further circuit to the server of `other`, sharing its workspace.
  Session(std::string binding, const Session &other);
  ~Session();
  Response Execute(std::string_view commands);
  const std::string &Binding() const { return binding_; }

 private:
  friend class Interpreter;
  std::string binding_;
  std::shared_ptr<Workspace> workspace_;
};

}  // namespace snapi
