// The category-query request language of zrdsQueryEx: the codes the
// converter writes and what this data server makes of them. Operands follow
// their code little-endian: ids and levels 4 bytes, depths, rollup flags and
// level counts 1 byte, text kinds 2 bytes.
//
// A request works on a stack of sets. A set is an ordered list of category
// ids without repeats (the first occurrence is kept); each member may carry
// a second id. Descendants follow a category's rollup children, or its
// non-rollup children when it has no rollup child (a brand reaches its
// products); walks are in tree pre-order.
#pragma once

#include "wintypes.h"

enum : BYTE {
  ZRDS_Q_END = 1,                  // ends the request; exactly one set is left
  // Sets pushed.
  ZRDS_Q_CHILDREN = 100,           // id: rollup children (zrdsGetChildren order)
  ZRDS_Q_DESCENDANTS = 101,        // id L: descendants at level L (0: all)
  ZRDS_Q_SUBTREE = 102,            // id L: id, then descendants down to level L
                                   // (0: all); second id = the parent
  ZRDS_Q_PARENTS = 103,            // id: rollup parents (zrdsGetParents order)
  ZRDS_Q_CATEGORY = 105,           // id: {id}
  ZRDS_Q_ALTERNATE_CHILDREN = 150, // id: non-rollup children
  ZRDS_Q_UNDER = 151,              // id L: as 101
  ZRDS_Q_ALTERNATE_PARENTS = 152,  // id: non-rollup parents
  ZRDS_Q_BETWEEN = 154,            // id d2 d1: descendants d1 to d2 steps below id,
                                   // either order (0 is id itself)
  ZRDS_Q_MEMBERS = 155,            // id rollup levels: id, then its descendants
                                   // `levels` steps deep along that rollup flag;
                                   // second id = the parent
  ZRDS_Q_ANCESTRY = 156,           // id L: id and its rollup ancestors below the
                                   // dimension's root (only those at level L when L
                                   // is not 0)
  // On the set on top.
  ZRDS_Q_EXPAND = 114,             // x: each member replaced by its descendants at
                                   // level x (0: unchanged)
  ZRDS_Q_AT_LEVEL = 115,           // L: the members at level L
  ZRDS_Q_DOWN_TO = 157,            // L to: each member's descendants at level L (0:
                                   // all); second id = the ancestor at the level of
                                   // category `to`
  ZRDS_Q_MATCH = 121,              // 0 (4 bytes) kind (2 bytes), then 122 text NUL,
  ZRDS_Q_MATCH_TEXT = 122,         // 124 flags (1 byte), 141: the members whose text
  ZRDS_Q_MATCH_FLAGS = 124,        // of that kind matches (a missing text is empty)
  ZRDS_Q_MATCH_END = 141,
  // Two sets to one.
  ZRDS_Q_INTERSECT = 111,
  ZRDS_Q_UNION = 112,              // with one set on the stack: leaves it
  ZRDS_Q_DIFFERENCE = 113,         // the second removed from the first
  ZRDS_Q_NORMALISE = 110,          // every set on the stack joined into one
  // Value filters. `22 rec 128 1` (rec: a 14-byte value record holding an
  // integer) sets the count N. After the codes of a set, `28 d 28 m (28 c)*
  // 27` opens a value clause on the set on top: the value of a member x is
  // the cube value at x, the measure m, the categories c (those of the
  // measures and of x's own dimension aside: m and x stand there) and every
  // other dimension at its root; d names the filtered dimension's category.
  // The clause ends with one of: `143 1` the N highest, `144 1` the N
  // lowest, `147 1` the highest and `148 1` the lowest that, taken in that
  // order, first reach N per cent of the set's total; `131 22 rec op 141`
  // those whose value compares true with the constant (op 17 <, 16 <=,
  // 12 >, 13 >=, 14 =), a following `132 22 rec op 141` a second comparison
  // that must hold too. A missing value passes no comparison and is never
  // among the highest or lowest; ties and the result keep the set's order.
  ZRDS_Q_VALUE_CONSTANT = 22,
  ZRDS_Q_COUNT = 128,
  ZRDS_Q_VALUE_TUPLE = 28,
  ZRDS_Q_VALUE_TUPLE_END = 27,
  ZRDS_Q_VALUE_RANK = 131,
  ZRDS_Q_VALUE_RANGE = 132,
  ZRDS_Q_TOP = 143,
  ZRDS_Q_BOTTOM = 144,
  ZRDS_Q_TOP_SHARE = 147,
  ZRDS_Q_BOTTOM_SHARE = 148,
  // Refused with ZRDS_E_NOT_SUPPORTED: refine mode 3.
  ZRDS_Q_REFINE3 = 117,
  // Malformed anywhere: nested references never reach the server.
  ZRDS_Q_NESTED = 29,
};

// Name-match flags (after 124).
enum : BYTE {
  ZRDS_MATCH_CASE = 0x01,       // case-sensitive; else ASCII case folded
  ZRDS_MATCH_LITERAL = 0x02,    // wildcards off; else `*` any run, `?` one character
  ZRDS_MATCH_BEGINS = 0x04,     // the remaining value: 0 contains, 4 begins with,
  ZRDS_MATCH_ENDS = 0x08,       // 8 ends with, 12 or more the whole text
  ZRDS_MATCH_WHOLE = 0x0C,
};

// Request-code bits: the arrays the result block carries. The ids are always
// there.
enum : DWORD {
  ZRDS_QR_SECOND_IDS = 0x00000020,      // the code's partner, else the first
                                        // rollup parent, 0 for a root
  ZRDS_QR_RECORDS = 0x00008000,
  ZRDS_QR_TEXT0 = 0x00010000,           // texts of kinds 0, 1 and 2
  ZRDS_QR_TEXT1 = 0x00020000,
  ZRDS_QR_TEXT2 = 0x00040000,
  ZRDS_QR_HAS_CHILDREN = 0x01000000,    // byte per member
  ZRDS_QR_HAS_ALT_CHILDREN = 0x02000000,
  ZRDS_QR_HAS_PARENTS = 0x08000000,
  ZRDS_QR_HAS_ALT_PARENTS = 0x10000000,
};
