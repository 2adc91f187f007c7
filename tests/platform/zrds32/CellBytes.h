// Byte builders of the tests' cell programs (little-endian ids, 14-byte
// double constants, concatenation) and their fixture over the sample cube.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "CubeDb.h"
#include "ZrdsFixture.h"
#include "wintypes.h"

namespace zrdstest {

using Bytes = std::vector<BYTE>;

inline void U32(Bytes &b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
}

inline Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 22 and the value record of a double with the given status.
inline Bytes Const(double v, BYTE status = 1) {
  Bytes b{22, status, 0, 3, 0, 0, 0};
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<BYTE>(bits >> (8 * i)));  // little-endian
  return b;
}

// The sample cube opened, its roots and Revenue as the context, and the
// tests' SQL over the same file.
class SalesCells : public ZrdsTest {
 protected:
  void SetUp() override {
    ZrdsTest::SetUp();
    cube_ = OpenSales();
    for (const char *root : {"All years", "All products", "All regions", "All channels", "Revenue"})
      context_.push_back(db_.Id(root));
    context_.push_back(0);
  }

  // `op` (28) for each name, then 27.
  Bytes Tup(const std::vector<std::string> &names, BYTE op = 28) { return Named(names, op) + Bytes{27}; }
  Bytes Named(const std::vector<std::string> &names, BYTE op) {
    Bytes b;
    for (const auto &n : names) {
      b.push_back(op);
      U32(b, db_.Id(n));
    }
    return b;
  }

  CubeDb db_{vqwin::ProgramDirectory() + "/data/cubes/sales.mdc"};
  WORD cube_ = 0;
  std::vector<DWORD> context_;
};

}  // namespace zrdstest
