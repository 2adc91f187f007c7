// Standard number formats: the table of 46 format texts that scale labels,
// data labels and cells are formatted by, with the separators and currency
// symbol of the user's international settings (profile section "intl").
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "graph.h"
#include "vz_core.h"
#include "winprofile.h"

namespace {

// StdFormat turns a number into text: DecodeCode splits the code, ReadPattern takes the chosen
// table text apart, and Formatted puts scaling, separators, currency and sign together. The
// separators and currency come from gIntl, the texts from gTable, both process-wide.
// ReadInternationalFormats and InitInternationalStrings fill them, and UpdatesInternationalFormats
// renews both. A format's position here is part of its code, so entries must not be reordered.
const char *const kFormats[] = {
    "General",  "0",         "0.0",       "0.00",      "#,##0",     "#,##0.00",  "$0",
    "$0.00",    "$#,##0",    "$#,##0.00", "0%",        "0.0%",      "0.00%",     "%0",
    "%0.0",     "%0.00",     "0.0E+00",   "0.00E+00",  "0.000E+00", "0.0e+00",   "0.00e+00",
    "0.000e+00", "0K",       "0.00K",     "#,##0K",    "#,##0.00K", "K0",        "K0.00",
    "K#,##0",   "K#,##0.00", "$0K",       "$0.00K",    "$#,##0K",   "$#,##0.00K", "0M",
    "0.00M",    "#,##0M",    "#,##0.00M", "M0",        "M0.00",     "M#,##0",    "M#,##0.00",
    "$0M",      "$0.00M",    "$#,##0M",   "$#,##0.00M"};
constexpr INT16 kFormatCount = sizeof kFormats / sizeof kFormats[0];
static_assert(kFormatCount == 46);

// The international settings of the user's profile, read at library start;
// the defaults stand in for a setting that is missing or not read yet.
struct Intl {
    INT16 iCurrency = 0;
    char *sCurrency = nullptr;
    char *sDecimal = nullptr;
    char *sList = nullptr;
    char *sThousand = nullptr;
};
Intl gIntl;

// Only a null pointer brings in the fallback. An empty setting is used as it is, so an empty
// currency symbol shows nothing.
const char *Setting(const char *read, const char *fallback) { return read ? read : fallback; }
const char *Currency() { return Setting(gIntl.sCurrency, "$"); }
const char *Thousand() { return Setting(gIntl.sThousand, ","); }
// An empty decimal setting would put a NUL into the number: the point stays.
char DecimalChar() { return gIntl.sDecimal && gIntl.sDecimal[0] ? gIntl.sDecimal[0] : '.'; }

// The standard format table, each entry the library's own copy.
char *gTable[kFormatCount] = {};
// Counts the leading entries that hold a copy; each index below it can be read without a null
// test.
INT16 gTableSize = 0;

constexpr char kIntlSection[] = "intl";
constexpr DWORD kSettingBuffer = 100;
constexpr size_t kUserFormatBytes = 92;
char gUserFormat[kUserFormatBytes] = "";

// The result is a clone that FreeText must release. A setting longer than the buffer is cut to 99
// characters.
char *ReadSetting(const char *key, const char *fallback) {
    char buffer[kSettingBuffer];
    GetProfileStringA(kIntlSection, key, fallback, buffer, sizeof buffer);
    return AllocCloneStr(buffer);
}

void FreeText(char *&text) {
    if (text) FreeCloneStr(text);
    text = nullptr;
}

// Copies at most size - 1 characters and the NUL; the bytes copied.
INT16 CopyFormat(char *dst, const char *src, size_t size) {
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return static_cast<INT16>(n + 1);
}

constexpr size_t kTextSize = 256;

struct Code {
    INT16 index;      // 0-based into the table
    INT16 decimals;   // -1: from the format text
    bool engineering;
};

// The index in a code counts from 1. With the top bit set, the low byte is the index and bits 8 to
// 11 the decimals: 0x8306 means index 5, "#,##0.00", with 3 decimals, so 1234.5 becomes
// "1,234.500". Otherwise the low 12 bits are the index and the text decides the decimals. Any of
// the top four bits turns on engineering exponents, so a code with explicit decimals has them too.
Code DecodeCode(INT16 code) {
    const UINT16 bits = static_cast<UINT16>(code);
    Code c{};
    c.engineering = (bits & 0xF000) != 0;
    if (bits & 0x8000) {
        c.index = static_cast<INT16>((bits & 0xFF) - 1);
        c.decimals = static_cast<INT16>((bits >> 8) & 0xF);
    } else {
        c.index = static_cast<INT16>((bits & 0xFFF) - 1);
        c.decimals = -1;
    }
    return c;
}

std::string Fixed(REAL x, int decimals) {
    // Wide enough for any double in fixed point.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    return buf;
}

void ReplaceDecimalPoint(std::string &s) {
    const size_t dot = s.find('.');
    if (dot != std::string::npos) s[dot] = DecimalChar();
}

// Without explicit decimals, up to six are kept and trailing zeros go: 2.5 is printed as
// "2.500000" and ends as "2.5", and 3 ends as "3". The decimal character is swapped in last
// because the trimming looks for a point.
std::string General(REAL x, INT16 decimals) {
    std::string s = Fixed(x, decimals < 0 ? 6 : decimals);
    if (decimals < 0 && s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    ReplaceDecimalPoint(s);
    return s;
}

void InsertThousands(std::string &s) {
    const size_t begin = (!s.empty() && s[0] == '-') ? 1 : 0;
    size_t end = s.find_first_not_of("0123456789", begin);
    if (end == std::string::npos) end = s.size();
    // Working from the right keeps the positions still to be visited valid: "1234567" becomes
    // "1234,567", then "1,234,567". Stopping at begin + 3 prevents a separator before the first
    // digit.
    for (size_t at = end; at > begin + 3; at -= 3) s.insert(at - 3, Thousand());
}

std::string Exponent(REAL x, int decimals, char letter, bool engineering) {
    int exponent = 0;
    if (x != 0 && std::isfinite(x)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", decimals, x);
        // The exponent is taken from printed text so that it includes rounding: 9.996 with 2
        // decimals prints as "1.00e+01", giving exponent 1.
        exponent = std::atoi(std::strchr(buf, 'e') + 1);
        // Rounding down, not toward zero, keeps at least one digit before the point: 0.00012 has
        // exponent -4, which becomes -6 and gives 120.00E-6.
        if (engineering) exponent = static_cast<int>(std::floor(exponent / 3.0)) * 3;
    }
    std::string s = Fixed(x / std::pow(10.0, exponent), decimals);
    s += letter;
    if (exponent >= 0) s += '+';
    s += std::to_string(exponent);
    return s;
}

struct Pattern {
    REAL scale = 1;
    bool thousands = false;
    char exponent = 0;
    int decimals = 0;
    std::string prefix, suffix;
};

// Letters act wherever they stand in the text, while the zeros after the point set the decimals
// unless the code gives them. For "$0.00M" the scale is 0.000001, decimals 2 and suffix "M"; for
// "K#,##0" the prefix is "K". The leading "$" is left out of the prefix because Formatted places
// the currency symbol itself.
Pattern ReadPattern(const char *fmt, INT16 explicitDecimals) {
    Pattern p;
    for (const char *c = fmt; *c; ++c) {
        if (*c == '%') p.scale *= 100;
        if (*c == 'K' || *c == 'k') p.scale *= 0.001;
        if (*c == 'M' || *c == 'm') p.scale *= 0.000001;
        if (*c == ',') p.thousands = true;
        if ((*c == 'E' || *c == 'e') && !p.exponent) p.exponent = *c;
    }
    const char *body = fmt + (fmt[0] == '$' ? 1 : 0);
    p.prefix.assign(body, std::strcspn(body, "0123456789#,"));
    const char *dot = std::strchr(fmt, '.');
    if (dot) p.decimals = static_cast<int>(std::strspn(dot + 1, "0"));
    if (explicitDecimals >= 0) p.decimals = explicitDecimals;
    const char *lastZero = std::strrchr(fmt, '0');
    if (lastZero) p.suffix = lastZero + 1;
    return p;
}

std::string Formatted(REAL value, const char *fmt, const Code &code) {
    const Pattern p = ReadPattern(fmt, code.decimals);
    const REAL x = value * p.scale;
    std::string number = p.exponent ? Exponent(x, p.decimals, p.exponent, code.engineering)
                                    : Fixed(x, p.decimals);
    // The sign comes off before separators and symbols are added and returns as parentheses around
    // everything: with the default settings, -1234.5 in "$#,##0.00" gives "($1,234.50)".
    const bool negative = !number.empty() && number[0] == '-';
    if (negative) number.erase(0, 1);
    // The point is replaced first: a thousands separator may be a point.
    if (!p.exponent) ReplaceDecimalPoint(number);
    if (p.thousands && !p.exponent) InsertThousands(number);
    std::string before, after;
    if (fmt[0] == '$') {
        const std::string symbol = Currency();
        // For 5 in "$0" and the symbol "$", settings 0 to 3 give "$5", "5$", "$ 5" and "5 $". Any
        // other setting leaves the symbol out.
        switch (gIntl.iCurrency) {
            case 0: before = symbol; break;
            case 1: after = symbol; break;
            case 2: before = symbol + " "; break;
            case 3: after = " " + symbol; break;
            default: break;
        }
    }
    std::string text = before + p.prefix + number + p.suffix + after;
    return negative ? "(" + text + ")" : text;
}

// Copies a result into the caller's 256 bytes, cut to fit.
void Store(const std::string &s, char *text) {
    const size_t n = s.size() < kTextSize - 1 ? s.size() : kTextSize - 1;
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
}

}  // namespace

extern "C" {

INT16 ReadInternationalFormats(void) {
    FreeText(gIntl.sCurrency);
    FreeText(gIntl.sDecimal);
    FreeText(gIntl.sList);
    FreeText(gIntl.sThousand);
    gIntl.iCurrency = static_cast<INT16>(GetProfileIntA(kIntlSection, "iCurrency", 0));
    gIntl.sCurrency = ReadSetting("sCurrency", "$");
    gIntl.sDecimal = ReadSetting("sDecimal", ".");
    gIntl.sList = ReadSetting("sList", ",");
    gIntl.sThousand = ReadSetting("sThousand", ",");
    return 0;
}

// A table entry that cannot be copied ends the table there.
INT16 InitInternationalStrings(void) {
    // Starting at gTableSize lets a call after a failed one continue where it stopped, and makes a
    // call on a full table do nothing.
    for (INT16 i = gTableSize; i < kFormatCount; ++i) {
        if (!(gTable[i] = AllocCloneStr(kFormats[i]))) return 8;
        gTableSize = static_cast<INT16>(i + 1);
    }
    return 0;
}

void FreeInternationalFormatStrings(void) {
    FreeText(gIntl.sCurrency);
    FreeText(gIntl.sDecimal);
    FreeText(gIntl.sList);
    FreeText(gIntl.sThousand);
    gIntl.iCurrency = 0;
    for (INT16 i = 0; i < gTableSize; ++i) FreeText(gTable[i]);
    gTableSize = 0;
}

INT16 UpdatesInternationalFormats(void) {
    FreeInternationalFormatStrings();
    // The old texts are gone by this point, so the table is rebuilt in full. The result is 0 even
    // if a copy fails; GetSFTableSize then shows the shorter table.
    ReadInternationalFormats();
    InitInternationalStrings();
    return 0;
}

// Keeps at most 91 characters and returns the bytes stored, including the NUL. Null returns 0 and
// leaves the earlier format in place.
INT16 SetUserDefineFmt(const char *text) {
    return text ? CopyFormat(gUserFormat, text, sizeof gUserFormat) : 0;
}

// The buffer needs room for up to 92 bytes.
INT16 GetUserDefineFmt(char *buffer) {
    return buffer ? CopyFormat(buffer, gUserFormat, sizeof gUserFormat) : 0;
}

}  // extern "C"

namespace vzcore {

// The leading :: selects the C function; without it the wrapper would call itself.
INT16 ReadInternationalFormats() { return ::ReadInternationalFormats(); }
INT16 InitInternationalStrings() { return ::InitInternationalStrings(); }
void FreeInternationalFormatStrings() { ::FreeInternationalFormatStrings(); }

}  // namespace vzcore

extern "C" {

INT16 StdFormat(REAL value, INT16 code, char *text) {
    const Code c = DecodeCode(code);
    if (gTableSize > 0) {
        // Index 0 is General and bypasses the pattern code, as does code 0, which decodes to -1.
        // An index past the table gets General only when LastNumFormatHook gives none; otherwise
        // the text stays as the caller passed it.
        if (c.index >= 1 && c.index < gTableSize) {
            Store(Formatted(value, gTable[c.index], c), text);
        } else if (c.index < gTableSize || !vzcore::LastNumFormatHook()) {
            Store(General(value, c.decimals), text);
        }
    }
    if (value == 0 && std::strcmp(text, "00") == 0) std::strcpy(text, "0");
    return 1;
}

INT16 GetSFTableSize(void) { return gTableSize; }

INT16 GetSFTableEntry(INT16 index, char *text) {
    // The index here counts from 0, one less than in a StdFormat code. The longest entry takes 11
    // bytes with its NUL.
    if (index < 0 || index >= gTableSize) return 0;
    std::strcpy(text, gTable[index]);
    return 1;
}

}  // extern "C"
