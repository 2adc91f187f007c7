// The category-query interpreter: the request language of zrdsquery.h over
// the cube source, answered as a query result block the client owns.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Queries.h"
#include "zrdsquery.h"

namespace zrds {
namespace {

constexpr DWORD kMaxRequest = DWORD{1} << 20;
constexpr size_t kMaxStack = 64;
constexpr size_t kMaxSet = size_t{1} << 20;
// The category rows one request may read in its walks (a row through a
// driver counts as several): about a second of work for the largest, so
// that no request holds the library's lock for long.
constexpr size_t kMaxReads = size_t{1} << 20;
// The steps of a name match (characters it reads or compares, words of a
// piece's position sets) that cost one row read.
constexpr size_t kMatchStepsPerRow = 256;

struct Member {
  DWORD id;
  DWORD second = 0;
  bool hasSecond = false;
};

// Ordered, without repeats: Add keeps the first occurrence.
class Set {
 public:
  bool Add(const Member &m) {
    if (!seen_.insert(m.id).second) return false;
    members_.push_back(m);
    return true;
  }
  bool Has(DWORD id) const { return seen_.count(id) != 0; }
  const std::vector<Member> &Members() const { return members_; }
  size_t Size() const { return members_.size(); }

 private:
  std::vector<Member> members_;
  std::unordered_set<DWORD> seen_;
};

// A search text made once for a whole set: its pieces between runs of `*`
// (a run matches as one `*` does), each found leftmost after the one
// before, so that a member costs what its own text asks of the pieces and
// never the length of the search text. Without wildcards the search text is
// one piece of plain characters, tried by the match form.
//
// A piece is found in one pass over the text: a plain one by its table of
// borders (a mismatch resumes at the longest border of what matched, so the
// text is never read back), one holding `?` by shifting the set of its
// prefixes that end at each character, 64 to a word. The characters looked
// at (words, for the sets) are counted as they are, and a match gives up
// once they reach the budget its caller can still pay.
class NamePattern {
 public:
  NamePattern(const std::string &search, BYTE flags)
      : matchCase_(flags & ZRDS_MATCH_CASE), wild_(!(flags & ZRDS_MATCH_LITERAL)), search_(search) {
    const BYTE form = flags & ~BYTE{ZRDS_MATCH_CASE | ZRDS_MATCH_LITERAL};
    const bool anchoredStart = form >= ZRDS_MATCH_BEGINS && form != ZRDS_MATCH_ENDS;
    const bool anchoredEnd = form >= ZRDS_MATCH_ENDS;
    if (!matchCase_)
      for (char &c : search_) c = Fold(c);
    std::string_view all(search_);
    openStart_ = !anchoredStart || (wild_ && all.starts_with('*'));
    openEnd_ = !anchoredEnd || (wild_ && all.ends_with('*'));
    std::vector<std::string_view> texts;
    if (!wild_ || all.find('*') == std::string_view::npos) {
      texts.push_back(all);
    } else {
      for (size_t at = 0; at <= all.size();) {
        size_t star = std::min(all.find('*', at), all.size());
        if (star > at) texts.push_back(all.substr(at, star - at));
        at = star + 1;
      }
    }
    // A piece held to the start or the end is only tried in its place.
    for (size_t i = 0; i < texts.size(); ++i) {
      const bool inPlace = (i == 0 && !openStart_) || (i + 1 == texts.size() && !openEnd_);
      pieces_.push_back(MakePiece(texts[i], !inPlace));
      least_ += texts[i].size();
    }
  }

  // Whether `text` matches; `steps` grows by the characters looked at. Once
  // `steps` reaches `budget` the match stops and answers no match.
  bool Matches(std::string_view text, size_t &steps, size_t budget) const {
    ++steps;
    if (steps >= budget || text.size() < least_) return false;
    if (!openStart_ && !openEnd_ && pieces_.size() == 1)
      return text.size() == pieces_[0].text.size() && At(text, 0, pieces_[0].text, steps);
    size_t from = 0, to = text.size(), first = 0, last = pieces_.size();
    if (!openStart_) {
      if (!At(text, 0, pieces_[0].text, steps)) return false;
      from = pieces_[0].text.size();
      first = 1;
    }
    if (!openEnd_) {
      std::string_view piece = pieces_.back().text;
      if (text.size() - piece.size() < from || !At(text, text.size() - piece.size(), piece, steps)) return false;
      to = text.size() - piece.size();
      last = pieces_.size() - 1;
    }
    // Taking each piece at its leftmost place leaves the most text for the
    // pieces after it.
    for (size_t i = first; i < last; ++i) {
      size_t at = Find(pieces_[i], text, from, to, steps, budget);
      if (at == std::string_view::npos) return false;
      from = at + pieces_[i].text.size();
    }
    return steps < budget;
  }

 private:
  // A piece's tables lie in the pattern's pools from `table` on, so that a
  // search text of many short pieces costs little more than its length.
  // Plain: for each prefix, the length of its longest proper border (in
  // borders_). Wild (in sets_): the piece's characters other than `?` as
  // bits by byte value (4 words); how many of them lie in the words before
  // each of those, 16 bits each (1 word); then for each of them in byte
  // order, and last for any other character, the positions where it may
  // stand, a word for each 64 characters of the piece.
  struct Piece {
    std::string_view text;  // into search_
    bool wild = false;      // holds a `?`
    size_t table = 0;
  };
  static constexpr size_t kSetsAt = 5;

  static char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
  char Read(char c) const { return matchCase_ ? c : Fold(c); }
  static size_t Words(const Piece &piece) { return (piece.text.size() + 63) / 64; }

  Piece MakePiece(std::string_view text, bool searched) {
    Piece p;
    p.text = text;
    p.wild = wild_ && text.find('?') != std::string_view::npos;
    if (!searched) return p;
    if (!p.wild) {
      p.table = borders_.size();
      borders_.resize(borders_.size() + text.size(), 0);
      DWORD *borders = borders_.data() + p.table;
      for (size_t i = 1, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != text[k]) k = borders[k - 1];
        if (text[i] == text[k]) ++k;
        borders[i] = DWORD(k);
      }
      return p;
    }
    p.table = sets_.size();
    std::array<uint64_t, 4> present{};
    for (char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (c != '?') present[u / 64] |= uint64_t{1} << (u % 64);
    }
    uint64_t before = 0;
    size_t distinct = 0;
    for (size_t w = 0; w < 4; ++w) {
      before |= uint64_t(distinct) << (16 * w);
      distinct += size_t(std::popcount(present[w]));
    }
    const size_t words = Words(p);
    sets_.insert(sets_.end(), present.begin(), present.end());
    sets_.push_back(before);
    // The `?` positions first, as the set of any other character; each
    // character's set is that with its own positions added.
    sets_.resize(sets_.size() + (distinct + 1) * words, 0);
    uint64_t *sets = sets_.data() + p.table + kSetsAt, *any = sets + distinct * words;
    for (size_t j = 0; j < text.size(); ++j)
      if (text[j] == '?') any[j / 64] |= uint64_t{1} << (j % 64);
    for (size_t s = 0; s < distinct; ++s) std::copy(any, any + words, sets + s * words);
    for (size_t j = 0; j < text.size(); ++j)
      if (text[j] != '?') sets[Slot(p, text[j]) * words + j / 64] |= uint64_t{1} << (j % 64);
    return p;
  }

  // The set a character of the text takes in a wild piece: its own (the
  // piece's characters numbered in byte order), or that of any other.
  size_t Slot(const Piece &piece, char c) const {
    const uint64_t *table = sets_.data() + piece.table;
    const auto u = static_cast<unsigned char>(c);
    const uint64_t bit = uint64_t{1} << (u % 64), word = table[u / 64];
    const size_t before = size_t((table[4] >> (16 * (u / 64))) & 0xFFFF);
    if (word & bit) return before + size_t(std::popcount(word & (bit - 1)));
    return size_t((table[4] >> 48) & 0xFFFF) + size_t(std::popcount(table[3]));
  }
  const uint64_t *SetOf(const Piece &piece, char c) const {
    return sets_.data() + piece.table + kSetsAt + Slot(piece, c) * Words(piece);
  }

  bool At(std::string_view text, size_t at, std::string_view piece, size_t &steps) const {
    for (size_t i = 0; i < piece.size(); ++i) {
      ++steps;
      if (piece[i] != Read(text[at + i]) && !(wild_ && piece[i] == '?')) return false;
    }
    return true;
  }

  // Where `piece` first lies wholly inside [from, to) of `text`, or npos.
  size_t Find(const Piece &piece, std::string_view text, size_t from, size_t to, size_t &steps,
              size_t budget) const {
    const size_t m = piece.text.size();
    if (m == 0) return from;
    if (to - from < m) return std::string_view::npos;
    return piece.wild ? FindWild(piece, text, from, to, steps, budget) : FindPlain(piece, text, from, to, steps, budget);
  }

  size_t FindPlain(const Piece &piece, std::string_view text, size_t from, size_t to, size_t &steps,
                   size_t budget) const {
    const std::string_view p = piece.text;
    const DWORD *borders = borders_.data() + piece.table;
    size_t k = 0;  // the piece's characters matched before `i`
    for (size_t i = from; i < to && steps < budget; ++i) {
      const char c = Read(text[i]);
      ++steps;
      while (k > 0 && p[k] != c) {
        k = borders[k - 1];
        ++steps;
      }
      if (p[k] == c && ++k == p.size()) return i + 1 - p.size();
    }
    return std::string_view::npos;
  }

  size_t FindWild(const Piece &piece, std::string_view text, size_t from, size_t to, size_t &steps,
                  size_t budget) const {
    const size_t words = Words(piece), m = piece.text.size();
    const uint64_t top = uint64_t{1} << ((m - 1) % 64);
    if (words == 1) {
      // Bit j: the piece's first j + 1 characters end at `i`. While none
      // do, the text is read on to the piece's first character.
      const char first = piece.text[0];
      uint64_t ends = 0;
      for (size_t i = from; i < to && steps < budget; ++i) {
        const char c = Read(text[i]);
        ++steps;
        if (ends == 0 && first != '?' && c != first) continue;
        ends = (ends << 1 | 1) & *SetOf(piece, c);
        if (ends & top) return i + 1 - m;
      }
      return std::string_view::npos;
    }
    // The same, `words` words to the set.
    std::vector<uint64_t> &ends = scratch_;
    ends.assign(words, 0);
    for (size_t i = from; i < to && steps < budget; ++i) {
      const char c = Read(text[i]);
      const uint64_t *set = SetOf(piece, c);
      uint64_t carry = 1;
      for (size_t w = 0; w < words; ++w) {
        const uint64_t next = ends[w] >> 63;
        ends[w] = (ends[w] << 1 | carry) & set[w];
        carry = next;
      }
      steps += words;
      if (ends[words - 1] & top) return i + 1 - m;
    }
    return std::string_view::npos;
  }

  const bool matchCase_, wild_;
  std::string search_;  // case folded unless the case counts
  bool openStart_ = true, openEnd_ = true;
  std::vector<Piece> pieces_;
  std::vector<DWORD> borders_;
  std::vector<uint64_t> sets_;
  size_t least_ = 0;  // the shortest text that can match
  mutable std::vector<uint64_t> scratch_;
};

class Interpreter {
 public:
  Interpreter(OpenCube &cube, const BYTE *request, DWORD length)
      : cube_(cube), source_(*cube.source), hidden_(cube.Hidden()), p_(request), n_(length),
        maxReads_(QueryReadLimit(kMaxReads)), rowCost_(std::max<size_t>(cube.source->RowCost(), 1)) {}

  size_t Reads() const { return reads_; }

  Set Run() {
    while (pos_ < n_) {
      at_ = pos_;
      BYTE op = p_[pos_++];
      if (op == ZRDS_Q_END) {
        if (pos_ != n_) Bad("bytes follow the end");
        if (stack_.size() != 1) Bad(std::to_string(stack_.size()) + " sets left at the end");
        return std::move(stack_.back());
      }
      Step(op);
    }
    at_ = n_;
    Bad("the request has no end");
  }

 private:
  [[noreturn]] void Bad(const std::string &what) const {
    throw CallError{ZRDS_E_BAD_REQUEST, what + " at byte " + std::to_string(at_)};
  }

  BYTE U8() {
    if (n_ - pos_ < 1) Bad("truncated operand");
    return p_[pos_++];
  }
  WORD U16() {
    if (n_ - pos_ < 2) Bad("truncated operand");
    WORD v = WORD(p_[pos_] | p_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  DWORD U32() {
    if (n_ - pos_ < 4) Bad("truncated operand");
    DWORD v = DWORD(p_[pos_]) | DWORD(p_[pos_ + 1]) << 8 | DWORD(p_[pos_ + 2]) << 16 | DWORD(p_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
  }
  void Expect(BYTE op) {
    at_ = pos_;
    if (U8() != op) Bad("code " + std::to_string(op) + " expected");
  }

  // Every read of the cube counts its rows (at least one) against the bound.
  void Count(size_t rows) {
    reads_ += std::max<size_t>(rows, 1) * rowCost_;
    if (reads_ > maxReads_)
      throw CallError{ZRDS_E_NOT_SUPPORTED, "the request reads more than " + std::to_string(maxReads_) +
                                                " category rows of the cube (at byte " + std::to_string(at_) +
                                                "); ask for a smaller part of the hierarchy"};
  }
  // The steps of one name match that take the request past the bound once
  // counted as rows.
  size_t MatchBudget() const {
    return (maxReads_ - std::min(reads_, maxReads_)) / rowCost_ * kMatchStepsPerRow;
  }
  std::vector<DWORD> Children(DWORD id, bool rollup) {
    std::vector<DWORD> ids = source_.Children(id, rollup, hidden_);
    Count(ids.size());
    return ids;
  }
  std::vector<DWORD> Parents(DWORD id, bool rollup) {
    std::vector<DWORD> ids = source_.Parents(id, rollup, hidden_);
    Count(ids.size());
    return ids;
  }

  // A record costs what the source reads to fill it (a cube file counts
  // each relation of the category).
  ZRDS_CATEGORY Category(DWORD id) {
    ZRDS_CATEGORY rec;
    if (!source_.Category(id, hidden_, rec)) {
      Count(1);
      throw CallError{ZRDS_E_UNKNOWN_ID, "category " + std::to_string(id) + " at byte " + std::to_string(at_)};
    }
    Count(source_.CategoryRows(rec));
    return rec;
  }
  DWORD LevelOf(DWORD id) { return Category(id).levelId; }
  void CheckLevel(DWORD level) {
    if (level == 0) return;
    for (const ZRDS_LEVEL &l : source_.Meta().levels)
      if (l.id == level) return;
    throw CallError{ZRDS_E_UNKNOWN_ID, "level " + std::to_string(level) + " at byte " + std::to_string(at_)};
  }

  void Push(Set s) {
    if (stack_.size() == kMaxStack) Bad("more than " + std::to_string(kMaxStack) + " sets on the stack");
    stack_.push_back(std::move(s));
  }
  Set Pop() {
    if (stack_.empty()) Bad("no set on the stack");
    Set s = std::move(stack_.back());
    stack_.pop_back();
    return s;
  }
  // Each member put into a set counts as a row read: joining sets copies
  // them whole.
  void Add(Set &s, const Member &m) {
    Count(1);
    if (s.Add(m) && s.Size() > kMaxSet)
      throw CallError{ZRDS_E_NOT_SUPPORTED, "a set of more than " + std::to_string(kMaxSet) + " categories at byte " +
                                                std::to_string(at_)};
  }

  std::vector<DWORD> DescentChildren(DWORD id) {
    std::vector<DWORD> kids = Children(id, true);
    return kids.empty() ? Children(id, false) : kids;
  }

  // Pre-order from `root`; `visit(id, parent, depth)` answers whether to go
  // below. A category is entered once, so a looping cube ends.
  template <class Kids, class Visit>
  void Walk(DWORD root, Kids kids, Visit visit) {
    struct Frame {
      DWORD id, parent;
      size_t depth;
    };
    std::unordered_set<DWORD> seen{root};
    std::vector<Frame> pending{{root, 0, 0}};
    while (!pending.empty()) {
      Frame f = pending.back();
      pending.pop_back();
      if (!visit(f.id, f.parent, f.depth)) continue;
      std::vector<DWORD> below = kids(f.id);
      for (auto it = below.rbegin(); it != below.rend(); ++it)
        if (seen.insert(*it).second) pending.push_back({*it, f.id, f.depth + 1});
    }
  }
  template <class Visit>
  void Descend(DWORD root, Visit visit) {
    Walk(root, [&](DWORD id) { return DescentChildren(id); }, visit);
  }

  // The descendants at `level` (0: all) of each member in turn, each
  // member's in pre-order, never a member itself unless it lies below
  // another. A walk goes no further down than the level: a hierarchy's
  // levels nest, so nothing below a category at the level is asked for.
  // Below a category that an earlier member's walk went down from,
  // everything is in the answer already: that category is still taken in
  // its place, but not gone below again, so each category is gone below
  // once for all the members together and the answer is that of separate
  // walks.
  void DescendantsAt(Set &out, const Set &in, DWORD level) {
    struct Frame {
      DWORD id;
      bool below;  // whether to go below it
    };
    std::unordered_map<DWORD, size_t> walkOf;  // the walk that last reached a category
    std::unordered_set<DWORD> gone;            // the categories a walk went below
    for (size_t w = 0; w < in.Size(); ++w) {
      DWORD root = in.Members()[w].id;
      if (gone.count(root)) continue;
      walkOf[root] = w;
      std::vector<Frame> pending{{root, true}};
      while (!pending.empty()) {
        Frame f = pending.back();
        pending.pop_back();
        if (f.id != root) {
          bool atLevel = level != 0 && LevelOf(f.id) == level;
          if (level == 0 || atLevel) Add(out, {f.id});
          if (atLevel) continue;
        }
        if (!f.below) continue;
        gone.insert(f.id);
        std::vector<DWORD> kids = DescentChildren(f.id);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
          auto [at, fresh] = walkOf.emplace(*it, w);
          if (!fresh && at->second == w) continue;
          pending.push_back({*it, !gone.count(*it)});
          at->second = w;
        }
      }
    }
  }

  DWORD FirstRollupParent(DWORD id) {
    std::vector<DWORD> parents = Parents(id, true);
    return parents.empty() ? 0 : parents.front();
  }

  // The nearest category at `level` above `id` along first rollup parents,
  // 0 when the chain ends or comes back round first. `known` keeps every
  // answer found, so a chain is walked up once however many of its
  // categories ask: an answer follows from the one above, A(x) = p(x) when
  // p(x), x's first rollup parent, lies at the level, else A(p(x)) unless
  // that is x itself (a circle holding no other category at the level).
  DWORD AncestorAt(DWORD id, DWORD level, std::unordered_map<DWORD, DWORD> &known) {
    if (auto it = known.find(id); it != known.end()) return it->second;
    std::vector<DWORD> chain{id};
    std::unordered_set<DWORD> onChain{id};
    DWORD answer = 0;  // of chain.back()
    for (;;) {
      DWORD up = FirstRollupParent(chain.back());
      if (!up) break;
      if (LevelOf(up) == level) {
        answer = up;
        break;
      }
      if (auto it = known.find(up); it != known.end()) {
        answer = it->second == chain.back() ? 0 : it->second;
        break;
      }
      // A circle without a category at the level below its way in.
      if (!onChain.insert(up).second) break;
      chain.push_back(up);
    }
    known[chain.back()] = answer;
    for (size_t i = chain.size() - 1; i-- > 0;) {
      DWORD above = known[chain[i + 1]];
      known[chain[i]] = above == chain[i] ? 0 : above;
    }
    return known[id];
  }

  void Relatives(bool children, bool rollup) {
    DWORD id = U32();
    Category(id);
    Set s;
    for (DWORD r : children ? Children(id, rollup) : Parents(id, rollup)) Add(s, {r});
    Push(std::move(s));
  }

  void Step(BYTE op) {
    switch (op) {
      case ZRDS_Q_CATEGORY: {
        DWORD id = U32();
        Category(id);
        Set s;
        Add(s, {id});
        return Push(std::move(s));
      }
      case ZRDS_Q_CHILDREN: return Relatives(true, true);
      case ZRDS_Q_ALTERNATE_CHILDREN: return Relatives(true, false);
      case ZRDS_Q_PARENTS: return Relatives(false, true);
      case ZRDS_Q_ALTERNATE_PARENTS: return Relatives(false, false);
      case ZRDS_Q_DESCENDANTS:
      case ZRDS_Q_UNDER: {
        DWORD id = U32(), level = U32();
        Category(id);
        CheckLevel(level);
        Set one, s;
        one.Add({id});
        DescendantsAt(s, one, level);
        return Push(std::move(s));
      }
      case ZRDS_Q_SUBTREE: {
        DWORD id = U32(), level = U32();
        Category(id);
        CheckLevel(level);
        Set s;
        Descend(id, [&](DWORD c, DWORD parent, size_t depth) {
          Add(s, {c, depth ? parent : FirstRollupParent(c), true});
          return level == 0 || LevelOf(c) != level;
        });
        return Push(std::move(s));
      }
      case ZRDS_Q_BETWEEN: {
        DWORD id = U32();
        size_t d2 = U8(), d1 = U8();
        Category(id);
        size_t lo = std::min(d1, d2), hi = std::max(d1, d2);
        Set s;
        Descend(id, [&](DWORD c, DWORD, size_t depth) {
          if (depth >= lo) Add(s, {c});
          return depth < hi;
        });
        return Push(std::move(s));
      }
      case ZRDS_Q_MEMBERS: {
        DWORD id = U32();
        bool rollup = U8() != 0;
        size_t levels = U8();
        Category(id);
        Set s;
        Walk(id, [&](DWORD c) { return Children(c, rollup); },
             [&](DWORD c, DWORD parent, size_t depth) {
               Add(s, {c, depth ? parent : FirstRollupParent(c), true});
               return depth < levels;
             });
        return Push(std::move(s));
      }
      case ZRDS_Q_ANCESTRY: {
        DWORD id = U32(), level = U32();
        ZRDS_CATEGORY rec = Category(id);
        CheckLevel(level);
        DWORD root = 0;
        for (const ZRDS_DIMENSION &d : source_.Meta().dimensions)
          if (d.id == rec.dimensionId) root = d.rootCategoryId;
        Set s;
        std::unordered_set<DWORD> seen;
        for (DWORD c = id; c && (c == id || c != root) && seen.insert(c).second; c = FirstRollupParent(c))
          if (level == 0 || LevelOf(c) == level) Add(s, {c});
        return Push(std::move(s));
      }
      case ZRDS_Q_AT_LEVEL: {
        DWORD level = U32();
        CheckLevel(level);
        Set in = Pop(), out;
        for (const Member &m : in.Members())
          if (LevelOf(m.id) == level) Add(out, m);
        return Push(std::move(out));
      }
      case ZRDS_Q_EXPAND: {
        DWORD level = U32();
        CheckLevel(level);
        if (level == 0) {
          Push(Pop());
          return;
        }
        Set in = Pop(), out;
        DescendantsAt(out, in, level);
        return Push(std::move(out));
      }
      case ZRDS_Q_DOWN_TO: {
        DWORD level = U32(), to = U32();
        CheckLevel(level);
        DWORD toLevel = LevelOf(to);
        Set in = Pop(), found, out;
        DescendantsAt(found, in, level);
        std::unordered_map<DWORD, DWORD> known;
        for (const Member &m : found.Members()) Add(out, {m.id, AncestorAt(m.id, toLevel, known), true});
        return Push(std::move(out));
      }
      case ZRDS_Q_MATCH: return Match();
      case ZRDS_Q_UNION:
      case ZRDS_Q_INTERSECT:
      case ZRDS_Q_DIFFERENCE: {
        if (op == ZRDS_Q_UNION && stack_.size() == 1) return;
        Set right = Pop(), left = Pop(), out;
        for (const Member &m : left.Members())
          if (op == ZRDS_Q_UNION || right.Has(m.id) == (op == ZRDS_Q_INTERSECT)) Add(out, m);
        if (op == ZRDS_Q_UNION)
          for (const Member &m : right.Members()) Add(out, m);
        return Push(std::move(out));
      }
      case ZRDS_Q_NORMALISE: {
        if (stack_.empty()) Bad("no set on the stack");
        Set out;
        for (const Set &s : stack_)
          for (const Member &m : s.Members()) Add(out, m);
        stack_.clear();
        return Push(std::move(out));
      }
      case ZRDS_Q_VALUE_CONSTANT: return CountOperand();
      case ZRDS_Q_VALUE_TUPLE: return ValueClause();
      case ZRDS_Q_VALUE_RANK:
      case ZRDS_Q_VALUE_RANGE:
      case ZRDS_Q_TOP:
      case ZRDS_Q_BOTTOM:
      case ZRDS_Q_TOP_SHARE:
      case ZRDS_Q_BOTTOM_SHARE: Bad("code " + std::to_string(op) + " outside a value clause");
      case ZRDS_Q_REFINE3:
        throw CallError{ZRDS_E_NOT_SUPPORTED, "refine code 117 at byte " + std::to_string(at_)};
      case ZRDS_Q_NESTED: Bad("a nested reference");
      default: Bad("unknown code " + std::to_string(op));
    }
  }

  void Match() {
    if (U32() != 0) Bad("code 121 takes 0");
    WORD kind = U16();
    Expect(ZRDS_Q_MATCH_TEXT);
    const BYTE *start = p_ + pos_;
    const void *nul = std::memchr(start, 0, n_ - pos_);
    if (!nul) Bad("the search text has no end");
    std::string search(reinterpret_cast<const char *>(start), static_cast<const BYTE *>(nul) - start);
    pos_ += DWORD(search.size() + 1);
    Expect(ZRDS_Q_MATCH_FLAGS);
    BYTE flags = U8();
    Expect(ZRDS_Q_MATCH_END);
    const NamePattern pattern(search, flags);
    Set in = Pop(), out;
    source_.HoldTexts(kind);
    for (const Member &m : in.Members()) {
      // A member's text and the pattern's work on it count as rows read. The
      // match stops where its steps would carry the request past the bound,
      // and the count then refuses the request.
      std::string text = source_.Text(m.id, kind).value_or(std::string());
      size_t steps = text.size();
      bool matches = pattern.Matches(text, steps, MatchBudget());
      Count(1 + steps / kMatchStepsPerRow);
      if (matches) Add(out, m);
    }
    Push(std::move(out));
  }

  // A 14-byte value record; false for one that holds no value.
  bool Constant(double &out) {
    if (n_ - pos_ < 14) Bad("truncated value record");
    const BYTE *r = p_ + pos_;
    pos_ += 14;
    BYTE status = r[0];
    WORD type = WORD(r[2] | r[3] << 8), scale = WORD(r[4] | r[5] << 8);
    if (status > ZRDS_CELL_VALUE) return false;
    if (type == ZRDS_VALUE_INT32) {
      INT32 v = INT32(DWORD(r[6]) | DWORD(r[7]) << 8 | DWORD(r[8]) << 16 | DWORD(r[9]) << 24);
      out = v / std::pow(10.0, std::min<WORD>(scale, 18));
      return true;
    }
    if (type != ZRDS_VALUE_DOUBLE) return false;
    std::memcpy(&out, r + 6, 8);
    return std::isfinite(out);
  }

  // `22 rec 128 1`: the count of the value filter.
  void CountOperand() {
    double v = 0;
    if (!Constant(v) || v < 0 || v > 0x7FFFFFFF || v != std::floor(v)) Bad("the count is no whole number");
    Expect(ZRDS_Q_COUNT);
    Expect(1);
    count_ = DWORD(v);
  }

  // Values of the set's members: the cube value at each, the clause's
  // measure and categories, every other dimension at its root.
  std::vector<std::optional<double>> MemberValues(const Set &set, DWORD measure, const std::vector<DWORD> &with) {
    const CubeMeta &meta = source_.Meta();
    std::vector<DWORD> context;
    DWORD measures = 0;
    for (const ZRDS_DIMENSION &d : meta.dimensions) {
      bool isMeasures = d.status & ZRDS_STATUS_MEASURE;
      if (isMeasures) measures = d.id;
      context.push_back(isMeasures ? measure : d.rootCategoryId);
    }
    context.push_back(0);
    std::vector<BYTE> program;
    auto put = [&](DWORD id) {
      program.push_back(ZRDS_Q_VALUE_TUPLE);
      for (int i = 0; i < 4; ++i) program.push_back(BYTE(id >> (8 * i)));
    };
    // The clause's categories are the same for every member: their
    // dimensions are read once.
    std::vector<DWORD> withDimensions;
    for (DWORD c : with) withDimensions.push_back(Category(c).dimensionId);
    for (const Member &m : set.Members()) {
      DWORD own = Category(m.id).dimensionId;
      put(m.id);
      put(measure);
      for (size_t i = 0; i < with.size(); ++i)
        if (withDimensions[i] != own && withDimensions[i] != measures) put(with[i]);
      program.push_back(ZRDS_Q_VALUE_TUPLE_END);
      program.push_back(1);
    }
    std::vector<std::optional<double>> values(set.Size());
    if (set.Size() == 0) return values;
    std::vector<ZRDS_RESULT> results(set.Size());
    RunCellQuery(cube_, context.data(), program.data(), DWORD(program.size()), DWORD(set.Size()), results.data());
    for (size_t i = 0; i < results.size(); ++i) {
      const ZRDS_RESULT &r = results[i];
      if (r.status > ZRDS_CELL_VALUE) continue;
      // The records are packed: their values are copied out.
      INT32 whole;
      double real;
      std::memcpy(&whole, r.value.bytes, sizeof whole);
      std::memcpy(&real, r.value.bytes, sizeof real);
      if (r.valueType == ZRDS_VALUE_INT32)
        values[i] = whole / std::pow(10.0, std::min<WORD>(r.scale, 18));
      else if (r.valueType == ZRDS_VALUE_DOUBLE && std::isfinite(real))
        values[i] = real;
    }
    return values;
  }

  void ValueClause() {
    DWORD dimension = U32();
    Category(dimension);
    Expect(ZRDS_Q_VALUE_TUPLE);
    DWORD measure = U32();
    bool known = false;
    for (const ZRDS_MEASURE &m : source_.Meta().measures) known = known || m.id == measure;
    if (!known) throw CallError{ZRDS_E_UNKNOWN_ID, "measure " + std::to_string(measure) + " at byte " + std::to_string(at_)};
    std::vector<DWORD> with;
    for (;;) {
      at_ = pos_;
      BYTE op = U8();
      if (op == ZRDS_Q_VALUE_TUPLE_END) break;
      if (op != ZRDS_Q_VALUE_TUPLE) Bad("code 28 or 27 expected");
      DWORD c = U32();
      Category(c);
      with.push_back(c);
    }
    at_ = pos_;
    BYTE kind = U8();
    Set in = Pop(), out;
    std::vector<std::optional<double>> values;
    std::vector<size_t> keep;
    switch (kind) {
      case ZRDS_Q_TOP:
      case ZRDS_Q_BOTTOM:
      case ZRDS_Q_TOP_SHARE:
      case ZRDS_Q_BOTTOM_SHARE: {
        Expect(1);
        if (!count_) Bad("code " + std::to_string(kind) + " without a count");
        values = MemberValues(in, measure, with);
        bool highest = kind == ZRDS_Q_TOP || kind == ZRDS_Q_TOP_SHARE;
        std::vector<size_t> order;
        double total = 0;
        for (size_t i = 0; i < values.size(); ++i)
          if (values[i]) {
            order.push_back(i);
            total += *values[i];
          }
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
          return highest ? *values[a] > *values[b] : *values[a] < *values[b];
        });
        if (kind == ZRDS_Q_TOP || kind == ZRDS_Q_BOTTOM) {
          order.resize(std::min<size_t>(order.size(), *count_));
        } else {
          // In that order until the running sum first reaches the share.
          double goal = total * *count_ / 100.0, sum = 0;
          size_t taken = 0;
          while (*count_ > 0 && taken < order.size()) {
            sum += *values[order[taken++]];
            if (sum >= goal) break;
          }
          order.resize(taken);
        }
        keep = order;
        break;
      }
      case ZRDS_Q_VALUE_RANK: {
        std::vector<std::pair<BYTE, double>> tests{Comparison()};
        if (pos_ < n_ && p_[pos_] == ZRDS_Q_VALUE_RANGE) {
          ++pos_;
          tests.push_back(Comparison());
        }
        values = MemberValues(in, measure, with);
        for (size_t i = 0; i < values.size(); ++i) {
          bool pass = values[i].has_value();
          for (auto &[op, c] : tests) pass = pass && Compare(*values[i], op, c);
          if (pass) keep.push_back(i);
        }
        break;
      }
      default: Bad("a value clause without its filter code");
    }
    std::sort(keep.begin(), keep.end());
    for (size_t i : keep) Add(out, in.Members()[i]);
    Push(std::move(out));
  }

  // `22 rec op 141` after 131 or 132.
  std::pair<BYTE, double> Comparison() {
    Expect(ZRDS_Q_VALUE_CONSTANT);
    double c = 0;
    if (!Constant(c)) Bad("a comparison with no value");
    at_ = pos_;
    BYTE op = U8();
    if (op != 12 && op != 13 && op != 14 && op != 16 && op != 17) Bad("unknown comparison " + std::to_string(op));
    Expect(ZRDS_Q_MATCH_END);
    return {op, c};
  }

  static bool Compare(double v, BYTE op, double c) {
    switch (op) {
      case 17: return v < c;
      case 16: return v <= c;
      case 12: return v > c;
      case 13: return v >= c;
      default: return v == c;
    }
  }

  OpenCube &cube_;
  std::optional<DWORD> count_;
  CubeSource &source_;
  const DWORD hidden_;
  const BYTE *p_;
  const DWORD n_;
  DWORD pos_ = 0;
  DWORD at_ = 0;
  std::vector<Set> stack_;
  const size_t maxReads_;
  const size_t rowCost_;
  size_t reads_ = 0;
};

std::unique_ptr<QueryResultBlock> BuildBlock(OpenCube &cube, const Set &set, DWORD code) {
  CubeSource &source = *cube.source;
  const DWORD hidden = cube.Hidden();
  auto block = cube.spareQueryResult ? std::move(cube.spareQueryResult) : std::make_unique<QueryResultBlock>();
  std::vector<const Member *> kept;
  kept.reserve(set.Size());
  block->ids.reserve(set.Size());
  block->records.reserve(set.Size());
  for (const Member &m : set.Members()) {
    ZRDS_CATEGORY rec;
    if (!source.Category(m.id, hidden, rec) || (rec.status & hidden)) continue;
    kept.push_back(&m);
    block->ids.push_back(m.id);
    block->records.push_back(rec);
  }
  block->seconds.reserve(kept.size());
  for (auto &bytes : block->relationBytes) bytes.reserve(kept.size());
  static constexpr DWORD kRelationBits[4] = {ZRDS_QR_HAS_CHILDREN, ZRDS_QR_HAS_ALT_CHILDREN, ZRDS_QR_HAS_PARENTS,
                                             ZRDS_QR_HAS_ALT_PARENTS};
  for (size_t i = 0; i < kept.size(); ++i) {
    const ZRDS_CATEGORY &rec = block->records[i];
    DWORD second = kept[i]->second;
    if ((code & ZRDS_QR_SECOND_IDS) && !kept[i]->hasSecond) {
      std::vector<DWORD> parents = source.Parents(rec.id, true, hidden);
      second = parents.empty() ? 0 : parents.front();
    }
    block->seconds.push_back(second);
    const WORD counts[4] = {rec.childCount, rec.stepchildCount, rec.parentCount, rec.stepparentCount};
    for (int r = 0; r < 4; ++r) block->relationBytes[r].push_back(counts[r] != 0);
  }
  if (code & ZRDS_QR_RECORDS) block->arrays.push_back(block->records.data());
  if (code & ZRDS_QR_SECOND_IDS) block->arrays.push_back(block->seconds.data());
  for (int r = 0; r < 4; ++r)
    if (code & kRelationBits[r]) block->arrays.push_back(block->relationBytes[r].data());

  static constexpr DWORD kTextBits[3] = {ZRDS_QR_TEXT0, ZRDS_QR_TEXT1, ZRDS_QR_TEXT2};
  if (code & (ZRDS_QR_TEXT0 | ZRDS_QR_TEXT1 | ZRDS_QR_TEXT2)) {
    std::vector<size_t> offsets;
    for (WORD kind = 0; kind < 3; ++kind)
      if (code & kTextBits[kind]) source.HoldTexts(kind);
    for (DWORD id : block->ids)
      for (WORD kind = 0; kind < 3; ++kind) {
        if (!(code & kTextBits[kind])) continue;
        std::string text = source.Text(id, kind).value_or(std::string());
        if (text.size() > 0xFFFF) text.resize(0xFFFF);
        offsets.push_back(block->textBytes.size());
        block->texts.push_back({id, kind, WORD(text.size()), nullptr});
        block->textBytes += text;
      }
    for (size_t i = 0; i < offsets.size(); ++i) block->texts[i].text = block->textBytes.data() + offsets[i];
    block->texts.push_back({0, 0, 0, nullptr});
  }

  ZRDS_QUERY_RESULT &head = block->head;
  head.count = DWORD(block->ids.size());
  head.ids = block->ids.data();
  head.arrays = block->arrays.empty() ? nullptr : block->arrays.data();
  head.texts = block->texts.empty() ? nullptr : block->texts.data();
  return block;
}

}  // namespace

size_t QueryResultBlock::Capacity() const {
  size_t bytes = ids.capacity() * sizeof(DWORD) + records.capacity() * sizeof(ZRDS_CATEGORY) +
                 seconds.capacity() * sizeof(DWORD) + arrays.capacity() * sizeof(void *) +
                 texts.capacity() * sizeof(ZRDS_TEXT_VAL) + textBytes.capacity();
  for (const auto &bytesOf : relationBytes) bytes += bytesOf.capacity();
  return bytes;
}

void QueryResultBlock::Clear() {
  head = {};
  ids.clear();
  records.clear();
  seconds.clear();
  for (auto &bytes : relationBytes) bytes.clear();
  arrays.clear();
  texts.clear();
  textBytes.clear();
}

WORD RunCategoryQuery(OpenCube &cube, DWORD, const BYTE *request, DWORD length, DWORD code, DWORD,
                      void **result) {
  if (!result) throw CallError{ZRDS_E_ARGUMENT, "no result"};
  *result = nullptr;
  if (!request || length == 0) throw CallError{ZRDS_E_ARGUMENT, "no request"};
  if (length > kMaxRequest)
    throw CallError{ZRDS_E_BAD_REQUEST, "a request of " + std::to_string(length) + " bytes (at most " +
                                            std::to_string(kMaxRequest) + ")"};
  auto read = cube.source->BeginRead();
  cube.source->HoldHierarchy();
  Interpreter interpreter(cube, request, length);
  Set set;
  try {
    set = interpreter.Run();
  } catch (...) {
    NoteQueryReads(interpreter.Reads());
    throw;
  }
  NoteQueryReads(interpreter.Reads());
  auto block = BuildBlock(cube, set, code);
  void *head = &block->head;
  cube.queryResults.emplace(head, std::move(block));
  *result = head;
  return 0;
}

}  // namespace zrds
