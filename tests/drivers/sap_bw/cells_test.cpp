// Cells of MDX datasets: a VARIANT converted into a result record, a cell's
// value taken out of its row by the column status, statements run and bound
// against the OLAP provider, and the measure-format pass over the sample
// cube's measures.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ModelLoad.h"
#include "OpenFixture.h"
#include "ZrdsplCells.h"
#include "variants.h"

using driver_test::kSales;
using driver_test::LoadMeasures;
using driver_test::OpenClose;
using namespace vqole;

namespace {

// Each value sits beside a decoy and is converted into a record filled with junk, so a wrong index
// or a field left unwritten shows. Status, type and scale are checked for each case, the value
// just where the type says there is one.
TEST(CellValues, ConvertedByTypeAndSettings) {
  struct Case {
    const char *what;
    VARIANT v;
    // As the cases show, a 1 in the first field gives an empty or null value status 2 and no type.
    // A 1 in the second turns an error into a plain integer 0.
    ZRDSPL_CELL_SETTINGS settings;
    BYTE status;
    WORD type;
    // A double holds every 32-bit integer exactly, so one field can serve both result types.
    double value;  // the integer or the double
  };
  auto var = [](VARTYPE vt, auto set) { return vqtest::MakeVariant(vt, set); };
  // CY counts ten-thousandths: 123450 / 10000 = 12.345.
  CY cy{123450};  // 12.345
  // Unsigned 32-bit values go into the signed field bit for bit, so 0xFFFFFFFF reads as -1. The
  // 8-bit and 64-bit integers become doubles, which is how 5000000000 survives. The decimal is
  // 1234 at scale 2, hence 12.34. Text, booleans and dates give status 8 and no value, whatever
  // the settings.
  const Case cases[] = {
      {"empty", var(VT_EMPTY, [](VARIANT &) {}), {0, 0}, 1, 1, 0},
      {"empty, missing", var(VT_EMPTY, [](VARIANT &) {}), {1, 0}, 2, 0, 0},
      {"null, missing", var(VT_NULL, [](VARIANT &) {}), {1, 0}, 2, 0, 0},
      {"i2", var(VT_I2, [](VARIANT &v) { v.iVal = -5; }), {0, 0}, 1, 1, -5},
      {"ui2", var(VT_UI2, [](VARIANT &v) { v.uiVal = 65535; }), {0, 0}, 1, 1, 65535},
      {"i4", var(VT_I4, [](VARIANT &v) { v.lVal = -70000; }), {0, 0}, 1, 1, -70000},
      {"ui4 keeps its bits", var(VT_UI4, [](VARIANT &v) { v.ulVal = 0xFFFFFFFFu; }), {0, 0}, 1, 1, -1},
      {"r4", var(VT_R4, [](VARIANT &v) { v.fltVal = 1.5f; }), {0, 0}, 1, 3, 1.5},
      {"r8", var(VT_R8, [](VARIANT &v) { v.dblVal = -2.25; }), {0, 0}, 1, 3, -2.25},
      {"cy", var(VT_CY, [&](VARIANT &v) { v.cyVal = cy; }), {0, 0}, 1, 3, 12.345},
      {"i8", var(VT_I8, [](VARIANT &v) { v.llVal = 5000000000LL; }), {0, 0}, 1, 3, 5e9},
      {"ui1", var(VT_UI1, [](VARIANT &v) { v.bVal = 200; }), {0, 0}, 1, 3, 200},
      {"error", var(VT_ERROR, [](VARIANT &v) { v.scode = 1; }), {1, 0}, 5, 0, 0},
      {"error, suppressed", var(VT_ERROR, [](VARIANT &v) { v.scode = 1; }), {0, 1}, 1, 1, 0},
      {"null", var(VT_NULL, [](VARIANT &) {}), {0, 1}, 1, 1, 0},
      {"int", var(VT_INT, [](VARIANT &v) { v.intVal = -3; }), {0, 0}, 1, 1, -3},
      {"uint keeps its bits", var(VT_UINT, [](VARIANT &v) { v.uintVal = 0x80000000u; }), {0, 0}, 1, 1, -2147483648.0},
      {"i1", var(VT_I1, [](VARIANT &v) { v.cVal = -7; }), {0, 0}, 1, 3, -7},
      {"ui8", var(VT_UI8, [](VARIANT &v) { v.ullVal = 1ULL << 40; }), {0, 0}, 1, 3, 1099511627776.0},
      {"decimal", var(VT_DECIMAL, [](VARIANT &v) { SetVariantDecimal(&v, DECIMAL{0, 2, 0, 0, 1234}); }), {0, 0}, 1, 3,
       12.34},
      {"bstr", var(VT_BSTR, [](VARIANT &v) { v.bstrVal = SysAllocString(u"#DIV/0!"); }), {1, 1}, 8, 0, 0},
      {"bool", var(VT_BOOL, [](VARIANT &v) { v.boolVal = -1; }), {0, 0}, 8, 0, 0},
      {"date", var(VT_DATE, [](VARIANT &v) { v.date = 1; }), {0, 0}, 8, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The value under test is at index 1. Converting index 0 by mistake would give the integer 9,
    // which no case expects.
    VARIANT values[2] = {var(VT_I4, [](VARIANT &v) { v.lVal = 9; }), c.v};
    ZRDS_RESULT r;
    std::memset(&r, 0xAB, sizeof r);
    // The return stays 0 even for the cases with status 5 or 8: what became of the value is told
    // by the record, not by the return.
    ASSERT_EQ(zrdsplConvertCellValue(&c.settings, values, 1, &r), 0);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.valueType, c.type);
    EXPECT_EQ(r.scale, 0);
    if (c.type == ZRDS_VALUE_INT32) {
      EXPECT_EQ(INT32{r.value.intValue}, static_cast<INT32>(c.value));
    }
    if (c.type == ZRDS_VALUE_DOUBLE) {
      EXPECT_DOUBLE_EQ(double{r.value.doubleValue}, c.value);
    }
    // values[1] shares its string pointer with the case, so this one clear is enough. Clearing c.v
    // as well would free the string twice.
    VariantClear(&values[1]);  // frees the case's text
  }
  ZRDS_RESULT r{};
  VARIANT v;
  VariantInit(&v);
  // The 3 comes from the missing values or the missing record, not from the null settings, which
  // the dataset test below passes with success.
  EXPECT_EQ(zrdsplConvertCellValue(nullptr, nullptr, 0, &r), 3);
  EXPECT_EQ(zrdsplConvertCellValue(nullptr, &v, 0, nullptr), 3);
}

// Builds one cell slot by hand for each case, a status and a VARIANT at their offsets, and checks
// which of status, binding type and held type decides the outcome.
TEST(CellValues, TakenByColumnStatus) {
  struct Case {
    DBSTATUS status;
    DBTYPE binding;
    VARTYPE held;
    WORD result;
    VARTYPE taken;
  };
  // A truncated value is still taken. A null or unavailable status gives an empty value and result
  // 0 although the slot holds 4.5, and a held VT_NULL also comes out as VT_EMPTY. A failed
  // conversion or a binding of another type gives 1, but an empty binding counts as success.
  const Case cases[] = {
      {DBSTATUS_S_OK, DBTYPE_VARIANT, VT_BSTR, 0, VT_BSTR},
      {DBSTATUS_S_TRUNCATED, DBTYPE_VARIANT, VT_R8, 0, VT_R8},
      {DBSTATUS_S_OK, DBTYPE_VARIANT, VT_NULL, 0, VT_EMPTY},
      {DBSTATUS_S_ISNULL, DBTYPE_VARIANT, VT_R8, 0, VT_EMPTY},
      {DBSTATUS_E_UNAVAILABLE, DBTYPE_VARIANT, VT_R8, 0, VT_EMPTY},
      {DBSTATUS_E_CANTCONVERTVALUE, DBTYPE_VARIANT, VT_R8, 1, VT_EMPTY},
      {DBSTATUS_S_OK, DBTYPE_EMPTY, VT_R8, 0, VT_EMPTY},
      {DBSTATUS_S_OK, DBTYPE_I4, VT_R8, 1, VT_EMPTY},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.binding << " " << c.held);
    BYTE slot[ZRDSPL_CELL_SLOT] = {};
    // The slot is a plain byte buffer with no alignment promised for its fields, so they are
    // copied in rather than written through a cast pointer.
    std::memcpy(slot + ZRDSPL_CELL_STATUS_AT, &c.status, sizeof c.status);
    VARIANT held;
    VariantInit(&held);
    held.vt = c.held;
    if (c.held == VT_BSTR) held.bstrVal = SysAllocString(u"4.5%");
    if (c.held == VT_R8) held.dblVal = 4.5;
    // The slot takes over the string with this bitwise copy. That is why held is not cleared and
    // the slot is.
    std::memcpy(slot + ZRDSPL_CELL_VALUE_AT, &held, sizeof held);
    DBBINDING binding = MakeBinding(1, c.binding, 16, ZRDSPL_CELL_VALUE_AT, 0, ZRDSPL_CELL_STATUS_AT);
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(zrdsplGetCellValue(slot, &binding, 0, &value), c.result);
    // The slot has to be cleared before the text is compared: a value that still shared the slot's
    // string would then be read after its release.
    zrdsplClearCellSlot(slot);  // the value taken is a copy of its own
    EXPECT_EQ(value.vt, c.taken);
    if (c.taken == VT_BSTR) {
      EXPECT_EQ(WideToAnsi(value.bstrVal, SysStringLen(value.bstrVal)), "4.5%");
    }
    if (c.taken == VT_R8) {
      EXPECT_EQ(value.dblVal, 4.5);
    }
    VariantClear(&value);
  }
}

class Cells : public OpenClose {
 protected:
  // ASSERT macros need a function returning void, so a failed open is just recorded here and the
  // callers must check the pointer before using it.
  CZRDSPLDatabase *OpenModel() {
    WORD c = Open(kSales);
    EXPECT_NE(c, 0) << Error();
    return Model(c);
  }
};

// Follows cells the whole way: run the statement, bind the columns, fetch a row for each cell,
// take each column out of its slot and convert the one named VALUE.
TEST_F(Cells, StatementsRunAndBindTheirCells) {
  CZRDSPLDatabase *model = OpenModel();
  ASSERT_NE(model, nullptr);
  ComPtr<IMDDataset> dataset;
  ASSERT_EQ(zrdsplExecCommand(model->m_pICommandText,
                              "SELECT {[Measures].[Quantity], [Measures].[Revenue]} ON AXIS(0) FROM [Sales] "
                              "CELL PROPERTIES VALUE, FORMATTED_VALUE",
                              dataset.Put()),
            S_OK);
  ASSERT_TRUE(dataset);
  ZRDSPL_BOUND_COLUMNS b;
  ASSERT_EQ(GetColumnBindingsDataset(dataset.Get(), b), S_OK);
  const auto &bindings = b.bindings;
  DBCOUNTITEM bound = b.bound, columns = b.columns;
  DBLENGTH rowSize = b.rowSize;
  // The loops below use one index for both bindings and b.info, which holds only if no column was
  // left unbound.
  ASSERT_EQ(bound, columns);
  EXPECT_EQ(rowSize, columns * ZRDSPL_CELL_SLOT);
  for (DBCOUNTITEM i = 0; i < bound; ++i) {
    // Slots lie end to end in the row, each with its length at 0, its status at 4 and its value at
    // 10. Column 1 therefore has its value at ZRDSPL_CELL_SLOT + 10.
    EXPECT_EQ(bindings[i].obLength, i * ZRDSPL_CELL_SLOT);
    EXPECT_EQ(bindings[i].obStatus, i * ZRDSPL_CELL_SLOT + 4);
    EXPECT_EQ(bindings[i].obValue, i * ZRDSPL_CELL_SLOT + 10);
    EXPECT_EQ(bindings[i].wType, DBTYPE_VARIANT);
  }
  // Cell ordinals follow the order of the set on the axis: 0 is Quantity, an integer, and 1 is
  // Revenue, a double.
  const double expected[] = {230337, 150980740.5};
  const WORD types[] = {ZRDS_VALUE_INT32, ZRDS_VALUE_DOUBLE};
  std::vector<BYTE> row(rowSize);
  for (DBORDINAL cell = 0; cell < 2; ++cell) {
    SCOPED_TRACE(cell);
    // Zero bytes make every VARIANT in the row VT_EMPTY, so nothing from the previous cell can
    // pass for a value of this one.
    std::fill(row.begin(), row.end(), BYTE{0});
    // The same ordinal as start and end fetches a single cell, which is all the row buffer has
    // room for.
    ASSERT_EQ(dataset->GetCellData(b.accessor, cell, cell, row.data()), S_OK);
    bool sawValue = false;
    for (DBCOUNTITEM i = 0; i < bound; ++i) {
      VARIANT v;
      VariantInit(&v);
      // The pointer is already moved to column i's slot, while the offsets in bindings[i] count
      // from the start of the row. Adding those as well would, for column 1, go one slot too far.
      ASSERT_EQ(zrdsplGetCellValue(row.data() + bindings[i].obLength, bindings.data(), i, &v), 0);
      zrdsplClearCellSlot(row.data() + bindings[i].obLength);
      if (WideToAnsi(b.info[i].pwszName, std::char_traits<char16_t>::length(b.info[i].pwszName)) == "VALUE") {
        ZRDS_RESULT r{};
        ASSERT_EQ(zrdsplConvertCellValue(nullptr, &v, 0, &r), 0);
        EXPECT_EQ(r.valueType, types[cell]);
        double got = types[cell] == ZRDS_VALUE_INT32 ? INT32{r.value.intValue} : double{r.value.doubleValue};
        EXPECT_DOUBLE_EQ(got, expected[cell]);
        sawValue = true;
      }
      VariantClear(&v);
    }
    // Without this, a column name that did not match would skip the value checks unnoticed.
    EXPECT_TRUE(sawValue);
  }
  ComPtr<IAccessor> acc;
  // The accessor was made on this dataset and has to be released through it, while the dataset is
  // still held.
  ASSERT_EQ(dataset->QueryInterface(IID_IAccessor, acc.PutVoid()), S_OK);
  EXPECT_EQ(acc->ReleaseAccessor(b.accessor, nullptr), S_OK);

  // A statement the provider refuses: its result, no dataset, and the log.
  ComPtr<IMDDataset> none;
  EXPECT_TRUE(FAILED(zrdsplExecCommand(model->m_pICommandText, "SELECT FROM", none.Put())));
  EXPECT_FALSE(none);
  std::string log = Log();
  // The log texts are matched literally, the number in the first one included, so a change to the
  // driver's message needs the same change here.
  EXPECT_NE(log.find("*E* in File: zrdsplq on line 533:"), std::string::npos);
  EXPECT_NE(log.find("*E* Failure in zrdsplExecCommand"), std::string::npos);
  EXPECT_EQ(zrdsplExecCommand(nullptr, "SELECT", none.Put()), E_POINTER);
}

TEST_F(Cells, MeasureFormatStatement) {
  CZRDSPLDatabase *model = OpenModel();
  ASSERT_NE(model, nullptr);
  LoadMeasures(model);
  ASSERT_EQ(model->m_nMeasures, 5);
  EXPECT_EQ(model->m_MeasureFormatQuery(),
            "SELECT \n{\n"
            "\t[Measures].[Revenue],\n"
            "\t[Measures].[Cost],\n"
            "\t[Measures].[Quantity],\n"
            "\t[Measures].[Margin],\n"
            "\t[Measures].[Margin %]"
            "\n}\nON AXIS(0)\nFROM [Sales]\n"
            "CELL PROPERTIES VALUE, FORMATTED_VALUE, FORMAT_STRING");
  // A cube name cannot end its bracket.
  model->m_strCube = "Sa]les";
  // Five measures are still in the map, yet one is listed: the count limits the statement. The
  // bracket in the name is doubled, so Sa]les becomes [Sa]]les].
  model->m_nMeasures = 1;
  EXPECT_EQ(model->m_MeasureFormatQuery(),
            "SELECT \n{\n\t[Measures].[Revenue]\n}\nON AXIS(0)\nFROM [Sa]]les]\n"
            "CELL PROPERTIES VALUE, FORMATTED_VALUE, FORMAT_STRING");
}

TEST_F(Cells, MeasureFormatsFromTheFormattedValues) {
  struct Case {
    const char *setting;  // null: no key
    bool runs;
  };
  // Of these settings just "0" turns the pass off; a missing or empty one leaves it on. "05" shows
  // that a leading zero is not enough.
  const Case cases[] = {{nullptr, true}, {"", true}, {"1", true}, {"0", false}, {"05", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(none)");
    std::string ini = "[Vorquay Server - oc]\nLogfile=" + dir_.File("bw.log") + "\nLogtiming=1\n";
    if (c.setting) ini += std::string("[Vorquay Server - OLE DB for OLAP]\nMeasureFormat=") + c.setting + "\n";
    // The driver instance already exists from SetUp, so the new setting must be in the file before
    // the connection is opened.
    dir_.WriteIni(ini);
    size_t logged = Log().size();  // the log is the process's, shared by the cases
    CZRDSPLDatabase *model = OpenModel();
    ASSERT_NE(model, nullptr);
    LoadMeasures(model);
    ASSERT_EQ(model->m_GetMeasureFormat(), 0);
    struct Expect {
      const char *name;
      const char *format;
      const char *formatString;
    };
    // The part after the tilde is the number of decimals: "#,##0.00" gives "#,##0~2" and "0.0%"
    // gives "0%~1". The rows must stand in the order of the measure ids, as the loop pairs them by
    // position.
    const Expect expect[] = {
        {"[Measures].[Revenue]", "#,##0~2", "#,##0.00"},
        {"[Measures].[Cost]", "#,##0~2", "#,##0.00"},
        {"[Measures].[Quantity]", "#,##0~0", "#,##0"},
        {"[Measures].[Margin]", "#,##0~2", "#,##0.00"},
        {"[Measures].[Margin %]", "0%~1", "0.0%"},
    };
    size_t i = 0;
    for (const auto &[id, m] : model->m_pMapMeasureId) {
      const Expect &e = expect[i++];
      ASSERT_EQ(m->MEASURE_UNIQUE_NAME, e.name);
      // With the pass off, the measures keep the "General" that LoadMeasures gave them, and the
      // status bit 0x200000 stays clear.
      if (!c.runs) {
        EXPECT_EQ(m->m_strFormat, "General");
        EXPECT_EQ(DWORD{m->m_rec.status} & 0x200000u, 0u);
        continue;
      }
      EXPECT_EQ(DWORD{m->m_rec.status} & 0x200000u, 0x200000u) << e.name;
      EXPECT_EQ(m->m_strFormatString, e.formatString);
      EXPECT_EQ(m->m_strFormat, e.format) << e.name;
    }
    std::string log = Log().substr(logged);
    EXPECT_EQ(log.find("FORMAT_STRING QUERY:") != std::string::npos, c.runs);
    if (c.runs) {
      EXPECT_NE(log.find("(5 cells retrieved)"), std::string::npos);
      EXPECT_NE(log.find("VORQUAY [#,##0~0]"), std::string::npos);
    }
    // OpenModel does not return the connection number, so the last one the driver gave out is
    // closed. The model must not be used after this.
    zrdsplClose(handle_, Driver()->m_nLastConnection);
  }
}

// The sample cube without facts: every cell is empty.
TEST_F(Cells, AnEmptyValueEndsTheFormatPassWhenReadAsMissing) {
  // The facts are deleted from a copy, so the shared sample cube stays whole. The file's base name
  // is the CATALOG name opened below.
  std::string copy = dir_.File("nofacts.mdc");
  std::filesystem::copy_file(std::string(SAMPLE_CUBES) + "/sales.mdc", copy);
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM facts", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // This replaces the path set by SetUp and must come before the open, or the catalog in the
  // scratch folder would not be found.
  setenv("ZRDS_CUBE_PATH", (std::string(SAMPLE_CUBES) + ":" + dir_.Path()).c_str(), 1);

  for (DWORD missing : {1u, 0u}) {
    SCOPED_TRACE(missing);
    WORD c = Open("OLE DB for OLAP;localhost;MSOLAP;CATALOG=nofacts;CUBE=Sales");
    ASSERT_NE(c, 0) << Error();
    CZRDSPLDatabase *model = Model(c);
    LoadMeasures(model);
    // Set directly on the model, after the open and before the pass that reads it.
    model->m_bMissing = missing;
    ASSERT_EQ(model->m_GetMeasureFormat(), 0);
    // The map is ordered by id and the ids were given out in load order, so the first two entries
    // are Revenue and Cost.
    const CZRDSPLMeasure &revenue = *model->m_pMapMeasureId.begin()->second;
    const CZRDSPLMeasure &cost = *std::next(model->m_pMapMeasureId.begin())->second;
    if (missing) {
      // The first measure ends the pass: every measure keeps what it had.
      for (const auto &[id, m] : model->m_pMapMeasureId) {
        EXPECT_EQ(m->m_strFormat, "General");
        EXPECT_EQ(DWORD{m->m_rec.status} & 0x200000u, 0u);
      }
    } else {
      // Read as the integer 0, which gives the general format.
      EXPECT_EQ(revenue.m_strFormat, "General");
      EXPECT_EQ(revenue.m_strFormatString, "#,##0.00");
      // The bit on the second measure shows that the pass went on beyond the first empty cell.
      EXPECT_EQ(DWORD{cost.m_rec.status} & 0x200000u, 0x200000u);
    }
    zrdsplClose(handle_, c);
  }
}

}  // namespace
