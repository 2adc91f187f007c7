// The MDX the provider answers: a tokenizer and a recursive-descent parser
// for SELECT statements of member sets (braced lists, sets of tuples, nested
// CROSSJOIN, NON EMPTY) on AXIS(n) or the named axes (with member
// PROPERTIES), FROM a cube, an optional WHERE tuple and CELL
// PROPERTIES. Names are parsed, never pasted into anything: a bracketed part
// keeps its text exactly, "]]" standing for one "]".
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace olapprov {

// A statement that is not of the forms answered, with what and where.
class MdxSyntaxError : public std::runtime_error {
 public:
  MdxSyntaxError(const std::string &what, size_t offset)
      : std::runtime_error(what + " at offset " + std::to_string(offset)), offset_(offset) {}
  size_t Offset() const { return offset_; }

 private:
  size_t offset_;
};

// A dotted name: its parts without brackets; a part written "&[...]" is a
// key.
struct MdxName {
  struct Part {
    std::string text;
    bool key = false;
  };
  std::vector<Part> parts;
  size_t offset = 0;
};

struct MdxSet {
  enum Kind { kList, kCrossJoin, kTuples } kind = kList;
  std::vector<MdxName> members;  // kList
  std::vector<MdxSet> operands;  // kCrossJoin: two sets
  std::vector<std::vector<MdxName>> tuples;  // kTuples: "{(a, b), (c, d)}"
  size_t offset = 0;
};

struct MdxAxis {
  MdxSet set;
  int number = 0;
  bool nonEmpty = false;  // NON EMPTY: tuples whose cells are all empty are dropped
  size_t offset = 0;
  std::vector<MdxName> properties;  // [DIMENSION] PROPERTIES, as written
};

struct MdxStatement {
  std::vector<MdxAxis> axes;  // as written
  MdxName cube;
  std::vector<MdxName> slicer;
  std::vector<std::string> cellProperties;  // as written, upper case
};

// The longest statement parsed, and how deeply sets may nest.
constexpr size_t kMaxStatementLength = 1 << 20;
constexpr int kMaxSetDepth = 64;

MdxStatement ParseMdx(const std::string &text);

}  // namespace olapprov
