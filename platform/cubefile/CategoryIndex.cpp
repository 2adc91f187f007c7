/*
 * Holds each category as a node in one vector and reaches it by the slot its id got on first
 * sight. The adding methods fill the nodes in any order, since a relation may create a node before
 * its category record arrives. The lookups for the record, the children and the parents then share
 * one filter over the node's links.
 */
#include "CategoryIndex.h"

#include <algorithm>

namespace zrds {

// The vector's size is read before the node is added, so ids get slots 0, 1, 2 in order of first
// sight and keep them.
DWORD CategoryIndex::SlotOf(DWORD id) {
  auto [it, added] = slot_.try_emplace(id, DWORD(nodes_.size()));
  if (added) nodes_.emplace_back().id = id;
  return it->second;
}

const CategoryIndex::Node *CategoryIndex::Find(DWORD id) const {
  auto it = slot_.find(id);
  return it == slot_.end() ? nullptr : &nodes_[it->second];
}

bool CategoryIndex::AddCategory(DWORD id, DWORD dimension, DWORD level, DWORD status, DWORD link) {
  Node &n = nodes_[SlotOf(id)];
  // A node created by a relation has this flag unset and is completed here.
  if (n.category) return false;
  n.category = true;
  n.dimension = dimension;
  n.level = level;
  n.status = status;
  n.link = link;
  return true;
}

void CategoryIndex::AddTextBits(DWORD id, DWORD bits) {
  // An id without a node is passed over rather than given one.
  if (auto it = slot_.find(id); it != slot_.end()) nodes_[it->second].textBits |= bits;
}

void CategoryIndex::AddRelation(DWORD parent, DWORD child, bool rollup) {
  // Both slots are taken before a node is touched, because adding a node can move the vector's
  // elements.
  DWORD p = SlotOf(parent), c = SlotOf(child);
  nodes_[p].children.push_back({c, rollup});
  nodes_[c].parents.push_back({p, rollup});
}

void CategoryIndex::Finish() {
  for (Node &n : nodes_) {
    n.children.shrink_to_fit();
    n.parents.shrink_to_fit();
  }
}

void CategoryIndex::Collect(const std::vector<Link> &links, bool rollup, DWORD hidden, std::vector<DWORD> *out,
                            size_t *count) const {
  for (const Link &l : links) {
    const Node &other = nodes_[l.node];
    // The status tested here leaves out the text bits, which are only merged into the delivered
    // record.
    if (l.rollup != rollup || !other.category || (other.status & hidden)) continue;
    if (out) out->push_back(other.id);
    if (count) ++*count;
  }
}

bool CategoryIndex::Category(DWORD id, DWORD hidden, ZRDS_CATEGORY &out) const {
  const Node *n = Find(id);
  if (!n || !n->category) return false;
  size_t counts[4] = {};
  Collect(n->children, true, hidden, nullptr, &counts[0]);
  Collect(n->children, false, hidden, nullptr, &counts[1]);
  Collect(n->parents, true, hidden, nullptr, &counts[2]);
  Collect(n->parents, false, hidden, nullptr, &counts[3]);
  out = {};
  out.id = id;
  out.dimensionId = n->dimension;
  out.levelId = n->level;
  out.status = n->status | n->textBits;
  out.linkedCategoryId = n->link;
  // Counts stop at 65535; a plain cast would turn 70000 into 4464.
  auto clamp = [](size_t v) { return WORD(std::min<size_t>(v, 0xFFFF)); };
  out.childCount = clamp(counts[0]);
  out.stepchildCount = clamp(counts[1]);
  out.parentCount = clamp(counts[2]);
  out.stepparentCount = clamp(counts[3]);
  return true;
}

void CategoryIndex::Children(DWORD id, bool rollup, DWORD hidden, std::vector<DWORD> &out) const {
  if (const Node *n = Find(id)) Collect(n->children, rollup, hidden, &out, nullptr);
}

void CategoryIndex::Parents(DWORD id, bool rollup, DWORD hidden, std::vector<DWORD> &out) const {
  if (const Node *n = Find(id)) Collect(n->parents, rollup, hidden, &out, nullptr);
}

bool TextIndex::Add(DWORD object, std::string text) {
  bytes_ += text.size();
  return texts_.emplace(object, std::move(text)).second;
}

std::optional<std::string> TextIndex::Text(DWORD object) const {
  auto it = texts_.find(object);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

}  // namespace zrds
