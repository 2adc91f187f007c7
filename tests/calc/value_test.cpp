/*
 * Checks how CZRValue, a ZRDS_RESULT with a format pointer and list links added, turns status,
 * type, scale and raw value into doubles and text. Values go in through the setters or a copied
 * record and come out through GetDouble or Text, which most tests share. The last test compares
 * the texts with those of a Python child process, so it needs a POSIX shell and the interpreter
 * named by VQ_PYTHON.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "ZRValue.h"

namespace {

std::string Text(const CZRValue &v) {
  CString out;
  v.FormatToString(out);
  return std::string(static_cast<const char *>(out));
}

TEST(CellValue, DefaultIsMissing) {
  CZRValue v;
  EXPECT_EQ(v.status, 7);
  EXPECT_EQ(Text(v), "?");
  EXPECT_FALSE(v.IsNumeric());
  EXPECT_EQ(v.GetDouble(), 0.0);
  EXPECT_EQ(v.m_pFormat, nullptr);
}

TEST(CellValue, ScaledIntegersAndStatusZero) {
  CZRValue v;
  ZRDS_RESULT r{};
  r.status = 1;
  r.valueType = ZRDS_VALUE_INT32;
  r.scale = 2;
  r.value.intValue = 12345;
  // Scale counts decimal places: 12345 with scale 2 reads as 123.45, and the text shows the
  // nearest double to 20 significant digits.
  v.CopyResult(r);
  EXPECT_DOUBLE_EQ(v.GetDouble(), 123.45);
  EXPECT_EQ(Text(v), "123.45000000000000284");
  v.scale = 0;
  EXPECT_EQ(v.GetDouble(), 12345.0);
  v.status = 0;  // a value, but never a number for arithmetic
  EXPECT_TRUE(v.IsNumeric());
  EXPECT_EQ(Text(v), "0");
}

TEST(CellValue, StatusTexts) {
  const struct {
    BYTE status;
    const char *text;
  } cases[] = {{2, "na"}, {3, "/0"}, {4, "overflow"}, {5, "not authorized"}, {6, "wrong domain"},
               {7, "?"},  {8, "error"}, {11, "skip measure"}, {9, "na"}, {10, "na"}, {12, "na"}, {22, "na"}};
  for (const auto &c : cases) {
    CZRValue v;
    // The value 5.0 must not show in the text: for these statuses the status alone picks it.
    v.SetDouble(5.0, c.status);
    EXPECT_EQ(Text(v), c.text) << int(c.status);
    EXPECT_EQ(v.IsReservedStatus(), c.status >= 20 && c.status <= 25);
  }
}

TEST(CellValue, SettersLayOutTheResultRecord) {
  CZRValue v;
  // A link to itself makes it visible that SetLong clears m_pNext.
  v.m_pNext = &v;
  v.SetLong(-7, 1);
  BYTE head[14];
  std::memcpy(head, static_cast<ZRDS_RESULT *>(&v), 14);
  // -7 is 0xFFFFFFF9, stored low byte first from offset 6, so the record has no padding before its
  // value.
  const BYTE want[14] = {1, 0, 1, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(head, want, 14));
  EXPECT_EQ(v.m_pNext, nullptr);
  v.SetDouble(0.1, 1);
  EXPECT_EQ(v.valueType, 3);
  EXPECT_EQ(v.scale, 9);
  EXPECT_EQ(Text(v), "0.10000000000000000555");
  v.SetLongValue(42);
  EXPECT_EQ(v.status, 1);
  EXPECT_EQ(v.GetDouble(), 42.0);
}

TEST(CellValue, CopyValueKeepsTheCacheLinks) {
  CZRValue cached, other, fresh;
  cached.m_pPrevious = &other;
  cached.m_pNext = &other;
  cached.m_pIndexNode = &other;
  fresh.SetDouble(2.5, 1);
  fresh.m_pFormat = reinterpret_cast<CFormat *>(&other);
  cached.CopyValue(fresh);
  EXPECT_EQ(cached.GetDouble(), 2.5);
  EXPECT_EQ(cached.m_pFormat, fresh.m_pFormat);
  EXPECT_EQ(cached.m_pPrevious, &other);
  EXPECT_EQ(cached.m_pNext, &other);
  EXPECT_EQ(cached.m_pIndexNode, &other);
}

// The number texts against Python's "%.20g" for random doubles of every
// magnitude.
TEST(CellValue, NumberTextsMatchPython) {
  std::mt19937_64 rng(12345);
  std::string args, expected;
  for (int i = 0; i < 200; ++i) {
    double d;
    uint64_t bits = rng();
    std::memcpy(&d, &bits, 8);
    // Random bits can form an infinity or a NaN, which are left out.
    if (!std::isfinite(d)) continue;
    if (i % 2) d = std::ldexp(double(rng() % 1000000) / 7.0, int(rng() % 80) - 40);
    char hex[32];
    // Hexadecimal notation carries each double exactly, so both sides format the same number; the
    // leading space separates the arguments.
    std::snprintf(hex, sizeof hex, " %a", d);
    args += hex;
    CZRValue v;
    v.SetDouble(d, 1);
    expected += Text(v) + "\n";
  }
  std::string command = std::string(VQ_PYTHON) +
                        " -c \"import sys; [print('%.20g' % float.fromhex(a)) for a in sys.argv[1:]]\"" + args;
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string got;
  char line[128];
  while (std::fgets(line, sizeof line, pipe)) got += line;
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(got, expected);
}

}  // namespace
