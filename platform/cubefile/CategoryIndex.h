// The hierarchy of a cube held in memory for walks over many categories:
// every category's record fields and both directions of every relation, in
// the order the cube gives them. It answers the source's category, children
// and parents lookups exactly as the file does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zrds/ZrdsRecords.h"

namespace zrds {

class CategoryIndex {
 public:
  // False when the id is already there: a file that repeats an id answers
  // by rows the index does not model, so it is not held.
  bool AddCategory(DWORD id, DWORD dimension, DWORD level, DWORD status, DWORD link);
  // Text bits are added to the status of the record, not of the class test.
  void AddTextBits(DWORD id, DWORD bits);
  // Relations come in the order of their walks (by sequence, then parent,
  // then child); rollup is 1 or 0.
  void AddRelation(DWORD parent, DWORD child, bool rollup);
  void Finish();

  // The memory one category or relation takes, for the bound of a cube.
  static constexpr uint64_t kCategoryBytes = 96;
  static constexpr uint64_t kRelationBytes = 48;

  bool Category(DWORD id, DWORD hidden, ZRDS_CATEGORY &out) const;
  void Children(DWORD id, bool rollup, DWORD hidden, std::vector<DWORD> &out) const;
  void Parents(DWORD id, bool rollup, DWORD hidden, std::vector<DWORD> &out) const;

 private:
  struct Link {
    DWORD node;  // index of the other end
    bool rollup;
  };
  struct Node {
    DWORD id = 0;
    bool category = false;
    DWORD dimension = 0, level = 0, status = 0, link = 0, textBits = 0;
    std::vector<Link> children, parents;
  };
  DWORD SlotOf(DWORD id);
  const Node *Find(DWORD id) const;
  // Ends of the other side that are categories of no hidden class.
  void Collect(const std::vector<Link> &links, bool rollup, DWORD hidden, std::vector<DWORD> *out,
               size_t *count) const;

  std::unordered_map<DWORD, DWORD> slot_;
  std::vector<Node> nodes_;
};

// The texts of one kind held in memory, each object's as the file holds it.
class TextIndex {
 public:
  // False when the object already has one.
  bool Add(DWORD object, std::string text);
  std::optional<std::string> Text(DWORD object) const;
  uint64_t Bytes() const { return bytes_; }

 private:
  std::unordered_map<DWORD, std::string> texts_;
  uint64_t bytes_ = 0;
};

}  // namespace zrds
