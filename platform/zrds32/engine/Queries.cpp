// Walks over parent links.
#include "Queries.h"

#include <set>
#include <string>

namespace zrds {
namespace {

// The longest list a client call can count.
constexpr size_t kMaxAnswer = 0xFFFF;

[[noreturn]] void TooDeep(DWORD id) {
  throw CallError{ZRDS_E_NOT_SUPPORTED, "the hierarchy above category " + std::to_string(id) + " is deeper than " +
                                            std::to_string(kMaxAnswer) + " categories"};
}

// Follows only the first rollup parent at each step. A link back to a category already seen ends
// the walk like a missing parent does: 7 to 3 to 1 to 3 answers 7, 3, 1.
std::vector<DWORD> RollupAncestry(CubeSource &source, DWORD id) {
  std::vector<DWORD> path{id};
  std::set<DWORD> seen{id};
  for (;;) {
    std::vector<DWORD> parents = source.Parents(path.back(), true, 0);
    if (parents.empty() || !seen.insert(parents.front()).second) return path;
    if (path.size() == kMaxAnswer) TooDeep(id);
    path.push_back(parents.front());
  }
}

// Depth first from `id`: the stack holds the path walked so far, each entry
// with the parents it has still to try.
std::vector<DWORD> PathTo(CubeSource &source, DWORD id, DWORD pathId) {
  if (id == pathId) return {id};
  struct Step {
    DWORD id;
    std::vector<DWORD> parents;  // rollup parents first, then the others
    size_t next = 0;
  };
  auto enter = [&](DWORD category) {
    Step step{category, source.Parents(category, true, 0)};
    std::vector<DWORD> others = source.Parents(category, false, 0);
    step.parents.insert(step.parents.end(), others.begin(), others.end());
    return step;
  };
  std::set<DWORD> seen{id};
  std::vector<Step> stack;
  stack.push_back(enter(id));
  bool cut = false;
  while (!stack.empty()) {
    // This reference dies when the stack grows, so the parent is copied out and nothing uses `top`
    // after the push.
    Step &top = stack.back();
    if (top.next == top.parents.size()) {
      stack.pop_back();
      continue;
    }
    DWORD parent = top.parents[top.next++];
    if (parent == pathId) {
      // The answer is the whole stack plus the target, so a full stack would make it one too long.
      if (stack.size() == kMaxAnswer) TooDeep(id);
      std::vector<DWORD> path;
      for (const Step &s : stack) path.push_back(s.id);
      path.push_back(parent);
      return path;
    }
    // At the depth limit the parent is skipped without being marked as seen, so a shorter route
    // may still enter it.
    if (stack.size() == kMaxAnswer) {
      cut = true;
      continue;
    }
    if (seen.insert(parent).second) stack.push_back(enter(parent));
  }
  // Having cut a branch, the search cannot claim that no path exists, so it reports the depth
  // instead.
  if (cut) TooDeep(id);
  throw CallError{ZRDS_E_NOT_IN_PATH, std::to_string(id) + " to " + std::to_string(pathId)};
}

}  // namespace

std::vector<DWORD> AncestorsInPath(CubeSource &source, DWORD id, DWORD pathId) {
  // The read stays open until the whole walk has finished.
  auto read = source.BeginRead();
  return pathId == 0 ? RollupAncestry(source, id) : PathTo(source, id, pathId);
}

}  // namespace zrds
