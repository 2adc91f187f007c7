// The standard number formats that scale labels are written with.
#include <cfloat>

#include "scale_fixture.h"

using namespace scaletest;

namespace {

// Checks the text StdFormat writes for a value and a format code, and the lookup of the table
// behind the codes. One test pins exact texts through Fmt; the last ignores the wording and checks
// only that the text stays in its buffer, also for codes past the table.
class StdFormats : public LibraryTest {};

std::string Fmt(REAL value, INT16 code) {
    // The seed text would fail the comparison if StdFormat reported success without writing.
    char text[256] = "unchanged";
    EXPECT_EQ(StdFormat(value, code, text), 1);
    return text;
}

TEST_F(StdFormats, WorkedTexts) {
    // The high bits of a code modify the format: 0x8000 turns on an explicit decimal count held
    // from bit 8 up, so 0x0200 gives two decimals and 1.0 becomes 1.00.
    struct Case {
        REAL value;
        INT16 code;
        const char *text;
    } const cases[] = {
        {1234.5, 4, "1234.50"},       {1234.5, 6, "1,234.50"},     {1234.5, 10, "$1,234.50"},
        {-1234.5, 6, "(1,234.50)"},   {-1.5, 1, "-1.5"},           {2.50, 1, "2.5"},
        {3.0, 1, "3"},                {0.256, 11, "26%"},          {1500, 24, "1.50K"},
        {1234.5, 18, "1.23E+3"},      {0.045, 18, "4.50E-2"},      {0.045, 21, "4.50e-2"},
        {1.0, static_cast<INT16>(0x8000 | 0x0200 | 3), "1.00"},   {0, 2, "0"},
        {1234567, 5, "1,234,567"},    {-999, 5, "(999)"},          {2500000, 36, "2.50M"},
        {0.5, 14, "%50"},             {1500, 27, "K2"},            {5, 8, "$5.00"},
        {0, 17, "0.0E+0"},            {12345, static_cast<INT16>(0x1000 | 17), "12.3E+3"},
        {1.5, 0, "1.5"},              {1.5, 47, "1.5"},
    };
    for (const Case &c : cases) EXPECT_EQ(Fmt(c.value, c.code), c.text) << c.value << " code " << c.code;
}

TEST_F(StdFormats, Table) {
    EXPECT_EQ(GetSFTableSize(), 46);
    char text[256];
    // Table entries count from 0 but codes from 1: entry 9 is the format of code 10, and entry 46
    // is already past the end.
    EXPECT_EQ(GetSFTableEntry(9, text), 1);
    EXPECT_STREQ(text, "$#,##0.00");
    EXPECT_EQ(GetSFTableEntry(46, text), 0);
}

// Whatever the value and the format, the text ends inside its 256 bytes.
TEST_F(StdFormats, TextsFitTheirBuffer) {
    const REAL values[] = {DBL_MAX, -DBL_MAX, 1e300, DBL_MIN, -0.0, NAN, INFINITY};
    for (REAL v : values) {
        for (INT16 code = 0; code <= 60; ++code) {
            for (INT16 explicitDecimals : {0, 15}) {
                // The array is longer than the 256 bytes allowed, so a write past them lands on a
                // z instead of foreign memory. DBL_MAX has 309 digits before the point and could
                // not fit if written out in full.
                char text[300];
                std::memset(text, 'z', sizeof text);
                const INT16 c = explicitDecimals ? static_cast<INT16>(0x8000 | (15 << 8) | code) : code;
                StdFormat(v, c, text);
                const void *end = std::memchr(text, '\0', 256);
                ASSERT_NE(end, nullptr) << v << " code " << code;
                EXPECT_EQ(text[256], 'z');
            }
        }
    }
}

}  // namespace
