// Writes one of each data-server record, every field set to its own value,
// into a file that decode_records.py reads with Python's struct module.
#include <cstdio>
#include <cstring>

#include "zrds/ZrdsRecords.h"

namespace {

// Writes the object's bytes exactly as they lie in memory, so field order, padding and byte order
// of the built struct all reach the file. Records follow one another without a separator or a
// count, so the reader has to take them in the same order and with the same sizes as the calls in
// main.
template <class Rec>
void Put(std::FILE *f, const Rec &r) {
  std::fwrite(&r, sizeof r, 1, f);
}

}  // namespace

int main(int argc, char **argv) {
  // The exit code tells the caller what went wrong: 2 for a wrong argument count, 1 when the file
  // can't be opened or closed, 0 otherwise.
  if (argc != 2) return 2;
  std::FILE *f = std::fopen(argv[1], "wb");
  if (!f) return 1;

  Put(f, ZRDS_DIMENSION{0x11111111, 0x22222222, 0x33333333, 0x44444444});

  ZRDS_CATEGORY c{};
  c.id = 0x01020304;
  c.levelId = 0x05060708;
  c.dimensionId = 0x090A0B0C;
  c.status = ZRDS_STATUS_MEASURE | ZrdsTextBit(0) | ZrdsTextBit(10);
  c.linkedCategoryId = 0x0D0E0F10;
  c.childCount = 0x1112;
  c.stepchildCount = 0x1314;
  c.parentCount = 0x1516;
  c.stepparentCount = 0x1718;
  Put(f, c);

  Put(f, ZRDS_LEVEL{0xA1A2A3A4, 0xB1B2B3B4, 0xC1C2C3C4});

  ZRDS_MEASURE m{};
  m.id = 0x21222324;
  m.status = ZRDS_STATUS_CALCULATED;
  m.reserved1 = 0x3132;
  // A negative value shows whether the reader takes this field as signed.
  m.decimals = -2;
  m.aggregation = ZRDS_AGG_AVERAGE;
  m.reserved2 = 0x4142;
  m.reserved3 = 0x51525354;
  Put(f, m);

  ZRDS_CURRENCY cur{};
  std::strcpy(cur.code, "EUR");
  cur.id = 901;
  cur.reserved = 0x61626364;
  cur.flags = 1;
  cur.value = 0x7172;
  std::strcpy(cur.country, "Euro area");
  Put(f, cur);

  // Two results are written because the value field is read in two ways, chosen by valueType: once
  // as a double and once as a 32-bit integer.
  ZRDS_RESULT dbl{};
  dbl.status = ZRDS_CELL_VALUE;
  dbl.valueType = ZRDS_VALUE_DOUBLE;
  dbl.value.doubleValue = 1234.5;
  Put(f, dbl);
  ZRDS_RESULT num{};
  num.status = ZRDS_CELL_DIVIDE_BY_ZERO;
  num.valueType = ZRDS_VALUE_INT32;
  num.scale = 2;
  num.value.intValue = -12345;
  Put(f, num);

  Put(f, ZRDS_VERSION{27, 1, 275, 16});

  // The braces clear the whole record first. strcpy fills just the name and its end mark, so the
  // rest of each text field stays zero and the dump is the same on every run.
  ZRDS_INFO info{};
  std::strcpy(info.databaseName, "sales.mdc");
  std::strcpy(info.cubeTitle, "Sales title");
  std::strcpy(info.serverName, "server");
  std::strcpy(info.serverType, "Local");
  info.header.marker = 1;
  info.header.markerSize = 32;
  info.header.flags = 0x00000586;
  info.header.dimensionCount = 5;
  info.header.levelCount = 12;
  info.header.measureCount = 4;
  info.header.categoryCount = 0x00012345;
  info.header.measuresDimensionId = 0x0ABCDEF0;
  Put(f, info);

  ZRDS_CUBE_STATUS st{};
  // The record carries its own compiled size, which the reader can hold against the size of its
  // format string.
  st.size = sizeof st;
  st.flags = 0x81828384;
  st.fileTime = 1700000000;
  st.status = ZRDS_CUBE_INVALID;
  st.reserved2 = 0x9192;
  Put(f, st);

  // stdio may hold the data back until the close, so a write that fails late, as on a full disk,
  // shows up here.
  return std::fclose(f) == 0 ? 0 : 1;
}
