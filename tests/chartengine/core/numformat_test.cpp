// Standard number formats with the user's international settings: the
// profile section "intl" of the registry file, read at library start.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "kx_vzsdk.h"
#include "platform/win32/scoped_env.h"
#include "scratch.h"

namespace {

std::string Fmt(REAL value, INT16 code) {
    char text[256] = "unchanged";
    EXPECT_EQ(StdFormat(value, code, text), 1);
    return text;
}

// A registry file holding only the given "intl" lines, made current.
class Intl : public ::testing::Test {
protected:
    void Use(const std::string &lines) {
        std::ofstream(path_) << "[intl]\n" << lines;
        UpdatesInternationalFormats();
    }
    void SetUp() override { InitVZGLIB(); }
    void TearDown() override {
        FiniVZGLIB();
        std::remove(path_.c_str());
    }
    std::string path_ = vqtest::ScratchPath("intl_registry.ini");
    ScopedEnv registry_{"VQ_REGISTRY", path_.c_str()};
};

TEST_F(Intl, DefaultsWhenTheSectionIsMissing) {
    Use("");
    EXPECT_EQ(Fmt(1234.5, 10), "$1,234.50");
    EXPECT_EQ(Fmt(-1234.5, 6), "(1,234.50)");
    EXPECT_EQ(Fmt(2.5, 1), "2.5");
}

TEST_F(Intl, CurrencyPlacementByEveryICurrency) {
    const struct {
        const char *setting;
        const char *text;
    } cases[] = {{"0", "Kr5.00"}, {"1", "5.00Kr"}, {"2", "Kr 5.00"}, {"3", "5.00 Kr"}, {"4", "5.00"}, {"-1", "5.00"}};
    for (const auto &c : cases) {
        Use(std::string("sCurrency=Kr\niCurrency=") + c.setting + "\n");
        EXPECT_EQ(Fmt(5, 8), c.text) << "iCurrency " << c.setting;
    }
}

TEST_F(Intl, SeparatorsOfTheProfile) {
    Use("sDecimal=,\nsThousand=.\nsCurrency=EUR\nsList=;\n");
    EXPECT_EQ(Fmt(1234567.891, 6), "1.234.567,89");
    EXPECT_EQ(Fmt(-2.5, 1), "-2,5");
    EXPECT_EQ(Fmt(1234.5, 10), "EUR1.234,50");
    EXPECT_EQ(Fmt(1234.5, 18), "1.23E+3");  // the exponent form keeps its point
    Use("sDecimal=::\nsThousand=' '\n");       // the first character of the decimal text, the whole separator
    EXPECT_EQ(Fmt(1234.5, 6), "1 234:50");
    Use("sDecimal=\n");                        // an empty decimal setting keeps the point
    EXPECT_EQ(Fmt(2.25, 4), "2.25");
}

TEST_F(Intl, OverlongSettingsAreCutToTheirBuffer) {
    Use("sCurrency=" + std::string(150, 'C') + "\n");
    EXPECT_EQ(Fmt(1, 7), std::string(99, 'C') + "1");
}

TEST_F(Intl, TableIsEmptyUntilBuiltAndStdFormatLeavesTheText) {
    FreeInternationalFormatStrings();
    EXPECT_EQ(GetSFTableSize(), 0);
    char text[256];
    EXPECT_EQ(GetSFTableEntry(0, text), 0);
    EXPECT_EQ(Fmt(1.5, 4), "unchanged");
    EXPECT_EQ(InitInternationalStrings(), 0);
    EXPECT_EQ(GetSFTableSize(), 46);
    EXPECT_EQ(GetSFTableEntry(45, text), 1);
    EXPECT_STREQ(text, "$#,##0.00M");
}

// Digits round as the platform's fcvt does: the exact binary value, ties
// to even.
TEST_F(Intl, RoundingOfTies) {
    Use("");
    EXPECT_EQ(Fmt(0.125, 4), "0.12");
    EXPECT_EQ(Fmt(0.375, 4), "0.38");
    EXPECT_EQ(Fmt(2.675, 4), "2.67");  // just below the tie in binary
}

TEST(UserDefinedFormat, KeepsAtMost91Characters) {
    char out[128];
    EXPECT_EQ(SetUserDefineFmt("#,##0.0 \"units\""), 16);
    EXPECT_EQ(GetUserDefineFmt(out), 16);
    EXPECT_STREQ(out, "#,##0.0 \"units\"");
    const std::string longText(120, 'x');
    EXPECT_EQ(SetUserDefineFmt(longText.c_str()), 92);
    EXPECT_EQ(GetUserDefineFmt(out), 92);
    EXPECT_EQ(std::string(out), std::string(91, 'x'));
    EXPECT_EQ(SetUserDefineFmt(nullptr), 0);
}

}  // namespace
