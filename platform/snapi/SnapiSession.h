// The inside of the SNAPI stand-in: an in-process Express command
// interpreter per open server, and the responses and data blocks its
// commands answer with.
#pragma once

#include <stdint.h>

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
// read cell by cell from a cursor.
struct DataBlock {
  std::vector<std::string> edgeNames;
  std::vector<std::vector<std::string>> edges;
  std::vector<DataField> fields;
  size_t cursor = 0;

  size_t CellCount() const;
};

struct Response {
  int32_t outcome = 0;  // SNAPI_OUTCOME_*
  std::string log;      // what the server printed
  std::vector<DataBlock> blocks;
};

// One server session: the state a circuit's commands work on. Commands are
// separated by line breaks or ';' and run in order until one fails.
class Session {
 public:
  explicit Session(std::string binding) : binding_(std::move(binding)) {}
  Response Execute(std::string_view commands);
  const std::string &Binding() const { return binding_; }

 private:
  bool RunCommand(std::string_view command, Response &response);
  std::string binding_;
};

}  // namespace snapi
