// The built-in message tables: every listed id in every language, the texts
// the system quotes byte for byte, language selection and the raise helpers.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MessageTables.h"

namespace {

// The ids every table holds, as first..last runs.
struct IdRun {
  // Both ends belong to the run, so a single id has first equal to last.
  UINT first, last;
};
// The gaps matter as much as the runs: 8066 and 8076 are left out on purpose between their
// neighbours and are tested as unknown. The English table is compared with this list as a set, so
// an id added to or removed from the tables has to be changed here too.
const IdRun kListedIds[] = {
    {1027, 1027},   {3102, 3102},   {4006, 4006},   {4010, 4011},   {4033, 4033},   {4049, 4049},
    {4052, 4052},   {4061, 4061},   {4072, 4073},   {4076, 4122},   {4124, 4124},   {4192, 4192},
    {4194, 4194},   {4196, 4196},   {4198, 4198},   {4208, 4209},   {4215, 4215},   {4273, 4273},
    {4369, 4372},   {4447, 4447},   {4455, 4455},   {4462, 4462},   {4464, 4464},   {4480, 4480},
    {4505, 4505},   {4527, 4527},   {4535, 4535},   {6017, 6021},   {6023, 6024},   {6028, 6029},
    {6031, 6031},   {6034, 6048},   {6066, 6066},   {6134, 6134},   {8000, 8000},   {8010, 8010},
    {8047, 8065},   {8067, 8075},   {8077, 8104},   {10002, 10002}, {12010, 12013}, {12015, 12017},
    {12020, 12046}, {12049, 12049}, {12051, 12051}, {14012, 14013}, {14015, 14017}, {14039, 14039},
    {14053, 14057}, {14069, 14075}, {14078, 14080}, {14148, 14148}, {14150, 14157}, {14168, 14168},
    {16000, 16000}, {18030, 18031}, {19105, 19106}, {19110, 19111}, {20065, 20065}, {20114, 20115},
    {20821, 20829}, {20837, 20837}, {20839, 20839}, {23990, 23990}, {24358, 24358}, {25352, 25352},
    {25358, 25358}, {30000, 30103},
};

// Expands the runs into single ids, so {4010, 4011} gives 4010 and 4011. The runs ascend without
// overlapping, which makes each id appear once, even one that the tables hold twice.
std::vector<UINT> ListedIds() {
  std::vector<UINT> ids;
  for (const IdRun &run : kListedIds)
    for (UINT id = run.first; id <= run.last; ++id) ids.push_back(id);
  return ids;
}

// English texts as the system states them.
struct QuotedText {
  int id;
  const char *text;
};
// A part of the listed ids; one that is absent here, such as 4006, is checked for presence and
// placeholders but not for its wording. Blanks, tabs and line ends belong to the texts, as in "] "
// or "Filter:\t", and must not be trimmed.
const QuotedText kQuotedEnglish[] = {
    {1027, "Can not open this Vorquay Standard Report."},
    {3102, "All active reports connected to this cube will be closed."},
    {4061, "Hidden style"},
    {4072, "High Automatic Exceptions"},
    {4073, "Low Automatic Exceptions"},
    {4076, "Automatic"},
    {4077, "General"},
    {4078, "0"},
    {4079, "0.0"},
    {4080, "0.00"},
    {4081, "#,##0"},
    {4082, "#,##0.00"},
    {4083, "$0"},
    {4084, "$0.00"},
    {4085, "$#,##0"},
    {4086, "$#,##0.00"},
    {4087, "0%"},
    {4088, "0.0%"},
    {4089, "0.00%"},
    {4090, "%0"},
    {4091, "%0.0"},
    {4092, "%0.00"},
    {4093, "0.0E+00"},
    {4094, "0.00E+00"},
    {4095, "0.000E+00"},
    {4096, "0.0e+00"},
    {4097, "0.00e+00"},
    {4098, "0.000e+00"},
    {4099, "0K"},
    {4100, "0.00K"},
    {4101, "#,##0K"},
    {4102, "#,##0.00K"},
    {4103, "K0"},
    {4104, "K0.00"},
    {4105, "K#,##0"},
    {4106, "K#,##0.00"},
    {4107, "$0K"},
    {4108, "$0.00K"},
    {4109, "$#,##0K"},
    {4110, "$#,##0.00K"},
    {4111, "0M"},
    {4112, "0.00M"},
    {4113, "#,##0M"},
    {4114, "#,##0.00M"},
    {4115, "M0"},
    {4116, "M0.00"},
    {4117, "M#,##0"},
    {4118, "M#,##0.00"},
    {4119, "$0M"},
    {4120, "$0.00M"},
    {4121, "$#,##0M"},
    {4122, "$#,##0.00M"},
    {4124, "1000000"},
    {4192, "PAGE #"},
    {4194, "# PAGES"},
    {4196, "DATE"},
    {4198, "TIME"},
    {4208, "K"},
    {4209, "M"},
    {4273, "Arial"},
    {4447, "There are invalid formatting characters in the specified number. Do you mean %XXX% instead?"},
    {4455, "Current Period"},
    {4462, "Page %1"},
    {4464, "MDC Description"},
    {4505, "All dimensions"},
    {4527, "Default format"},
    {4535, "ZRDSRemote"},
    {6023, "Average"},
    {6024, "Accumulate"},
    {6028, "Maximum"},
    {6029, "Minimum"},
    {6031, "Percent"},
    {6034, "<group>"},
    {6035, "<number>"},
    {6036, "..."},
    {6037, " . "},
    {6038, " + "},
    {6039, " - "},
    {6040, " * "},
    {6041, " / "},
    {6042, " ^ "},
    {6043, "("},
    {6044, ","},
    {6045, ")"},
    {6046, "Rank"},
    {6047, "PctOfBase"},
    {6048, "AccumPctOfBase"},
    {6066, "Rollup"},
    {6134, "% growth "},
    {8000, "Vorquay is unable to start the Vorquay Data Server. Vorquay is not installed or configured correctly. Try reinstalling Vorquay."},
    {8047, "Arial"},
    {8048, "Title"},
    {8049, "Subtitle"},
    {8050, "Footnote"},
    {8051, "Row Label"},
    {8052, "Column Label"},
    {8053, "X Label"},
    {8054, "Y1 Label"},
    {8055, "Y2 Label"},
    {8056, "Z Label"},
    {8057, "Row 1"},
    {8058, "Row 2"},
    {8059, "Row 3"},
    {8060, "Row 4"},
    {8061, "Row 5"},
    {8062, "Row 6"},
    {8063, "Row 7"},
    {8064, "Row 8"},
    {8065, "Row 9"},
    {8067, "Col 1"},
    {8068, "Col 2"},
    {8069, "Col 3"},
    {8070, "Col 4"},
    {8071, "Col 5"},
    {8072, "Col 6"},
    {8073, "Col 7"},
    {8074, "Col 8"},
    {8075, "Col 9"},
    {8077, "Drop Rows Here"},
    {8078, "Drop Columns Here"},
    {8079, "Drop Clusters Here"},
    {8080, "Drop Bars Here"},
    {8081, "Drop Displays Here"},
    {8082, "Drop Columns Here"},
    {8083, "Drop Rows Here"},
    {8084, "Drop Columns Here"},
    {8085, "Drop Rows Here"},
    {8086, "Drop Columns Here"},
    {8087, "Drop Displays Here"},
    {8088, "Drop Slices Here"},
    {8089, "Drop Rows Here"},
    {8090, "Drop Columns Here"},
    {8091, "Drop Displays Here"},
    {8092, "Drop Bars Here"},
    {8093, "Drop Displays Here"},
    {8094, "Drop Columns Here"},
    {8095, "Drop Segments Here"},
    {8096, "Drop Bars Here"},
    {8097, "Minimum"},
    {8098, "Maximum"},
    {8099, "Mean"},
    {8100, "Standard Deviation"},
    {8101, "Logarithmic Regression"},
    {8102, "Custom1"},
    {8103, "Custom2"},
    {8104, "Linear Regression"},
    {12010, "Filter:\t"},
    {12011, " , "},
    {12012, "\n\n"},
    {12013, "Value:\t"},
    {12015, "\n\n"},
    {12016, "("},
    {12017, ")"},
    {12020, "["},
    {12021, ", "},
    {12022, "] = "},
    {12023, "Average("},
    {12024, ", "},
    {12025, ")"},
    {12026, "Rank("},
    {12027, ")"},
    {12028, "Maximum("},
    {12029, ", "},
    {12030, ")"},
    {12031, "Minimum("},
    {12032, ", "},
    {12033, ")"},
    {12034, " * "},
    {12035, " / "},
    {12036, " + "},
    {12037, " - "},
    {12038, " ^ "},
    {12039, "-"},
    {12040, "Percent("},
    {12041, ", "},
    {12042, ")"},
    {12043, "Shareof("},
    {12044, ","},
    {12045, ")"},
    {12049, "<missing>"},
    {12051, "Calculation:\t"},
    {14012, "["},
    {14013, "] "},
    {14015, "<None>"},
    {14053, "DIMENSION"},
    {14054, "MDC FILE NAME"},
    {14055, "MDC FILE DATE"},
    {14056, "MDC FILE TIME"},
    {14057, "REPORT FILE NAME"},
    {14069, "DEFAULT MEASURE"},
    {14070, "CURRENT ROW"},
    {14071, "CURRENT COLUMN"},
    {14072, "CURRENT LAYER"},
    {14073, "REPORT FILE DATE"},
    {14074, "REPORT FILE TIME"},
    {14075, "DIMENSION LINE"},
    {14150, "/0"},
    {14151, "overflow"},
    {14152, "not authorized"},
    {14153, "wrong domain"},
    {14154, "?"},
    {14155, "error"},
    {14156, "skip measure"},
    {14157, "na"},
    {16000, "Layer %d of %d"},
    {18030, "[ of Layer %1 of %2 ]"},
    {18031, "[ of Display %1 of %2]"},
    {19105, "Layer#"},
    {19106, "Display#"},
    {19110, "[Layer %1 of %2 ]"},
    {19111, "[Display %1 of %2]"},
    {20065, "."},
    {20114, "Vorquay is unable to use this .MDC file because it is marked Invalid."},
    {20115, "Vorquay is unable to use this .MDC file because it is marked Failed."},
    {23990, "Subset "},
    {25358, "Other"},
    {30009, "Default style"},
    {30010, "Hidden style"},
    {30011, "Good News"},
    {30012, "Bad News"},
    {30093, "Cannot open report. Cube does not contain any data which the report was based on."},
    {30099, " of "},
    {30100, "%1 of %2"},
    {30101, " (Explorer)"},
    {30102, " (Reporter)"},
    {30103, " (Read Only)"},
};

// The order is that of g_MessageLanguages. Tests rely on it by position, taking index 0 as English
// and index 2 as German.
const char *const kLanguageCodes[] = {"EN", "FR", "DE", "NL", "ES", "SV", "IT", "FI"};

// The text of an id in a built-in table, straight from the array.
const char *RawText(const MessageLanguage &language, UINT id) {
  // Reads the array without regard to the selected language, which gives the tests a source
  // independent of LookupMessageText. The entry with id 0 ends the table, the first match wins for
  // a repeated id, and an absent id gives null.
  for (const MessageTableEntry *e = language.table; e->id; ++e)
    if (e->id == id) return e->text;
  return nullptr;
}

std::vector<const MessageLanguage *> Languages() {
  std::vector<const MessageLanguage *> all;
  // A null code ends the language list.
  for (const MessageLanguage *l = g_MessageLanguages; l->code; ++l) all.push_back(l);
  return all;
}

std::string Text(UINT id) {
  // Goes through the lookup and so follows the current language. Null is replaced because a
  // std::string cannot be built from a null pointer.
  const char *text = LookupMessageText(id);
  return text ? text : "<absent>";
}

// The placeholders of a message: "%d", "%1", "%2", "%XXX%" ... in order.
std::vector<std::string> Placeholders(const char *text) {
  // A percent sign counts just when a d or a digit from 1 to 9 follows, or when it opens %XXX%. So
  // "%1 of %2" gives "%1" and "%2", while "0.0%", "%0.00" and "% growth " give nothing. At the end
  // of a text p[1] is the closing zero, which matches neither.
  std::vector<std::string> found;
  for (const char *p = std::strchr(text, '%'); p; p = std::strchr(p + 1, '%')) {
    if (std::strncmp(p, "%XXX%", 5) == 0) {
      found.push_back("%XXX%");
      // Moves to the closing percent sign so that the search goes on behind it. Otherwise that
      // sign would be examined as the start of another placeholder, and a digit after it would add
      // a false one.
      p += 4;
    } else if (p[1] == 'd' || (p[1] >= '1' && p[1] <= '9')) {
      found.push_back(std::string(p, 2));
    }
  }
  return found;
}

// The tables and the current language are shared by the whole process, and tests here switch or
// free them. Building before each test makes English current again, and building afterwards leaves
// the same state for whatever runs next.
class MessageTablesTest : public ::testing::Test {
protected:
  void SetUp() override { BuildMessageTables(); }
  void TearDown() override { BuildMessageTables(); }
};

TEST_F(MessageTablesTest, EnglishTextsAreTheSystemsOwnByteForByte) {
  ASSERT_STREQ(GetMessageLanguage(), "EN");
  for (const QuotedText &q : kQuotedEnglish) {
    CResourceString text(q.id);
    // The length comes from the string itself, so extra bytes behind an embedded zero would also
    // make the comparison fail.
    EXPECT_EQ(std::string(text, text.GetLength()), q.text) << "id " << q.id;
  }
}

TEST_F(MessageTablesTest, LanguageListIsInItsOrder) {
  std::vector<const MessageLanguage *> languages = Languages();
  // The sizes must agree before the loop, which uses the same index for both lists.
  ASSERT_EQ(languages.size(), std::size(kLanguageCodes));
  for (size_t i = 0; i < languages.size(); ++i) EXPECT_STREQ(languages[i]->code, kLanguageCodes[i]);
}

TEST_F(MessageTablesTest, EveryListedIdResolvesInEveryLanguage) {
  const std::vector<UINT> ids = ListedIds();
  for (const char *code : kLanguageCodes) {
    ASSERT_TRUE(SelectMessageLanguage(code));
    // A true result from SelectMessageLanguage does not prove the switch, because an unknown code
    // also returns true and selects English. Asking for the current code does.
    ASSERT_STREQ(GetMessageLanguage(), code);
    for (UINT id : ids) {
      const char *text = LookupMessageText(id);
      // A missing text ends the test here, as the next check reads its first character.
      ASSERT_NE(text, nullptr) << code << " lacks " << id;
      EXPECT_NE(*text, '\0') << code << " has an empty text for " << id;
    }
    // The tenth sample row and column label have no text anywhere.
    EXPECT_EQ(LookupMessageText(8066), nullptr) << code;
    EXPECT_EQ(LookupMessageText(8076), nullptr) << code;
  }
}

TEST_F(MessageTablesTest, EveryTableHoldsTheEnglishPairsInOrder) {
  std::vector<UINT> english;
  for (const MessageTableEntry *e = g_MessageLanguages[0].table; e->id; ++e) english.push_back(e->id);
  std::vector<UINT> listed = ListedIds();
  // Sets are compared because the table repeats an id and its order is not what is tested here.
  // The loop below compares the full lists, so in each language order and repetition must match
  // the English table.
  EXPECT_EQ(std::set<UINT>(english.begin(), english.end()), std::set<UINT>(listed.begin(), listed.end()));
  for (const MessageLanguage *language : Languages()) {
    std::vector<UINT> ids;
    for (const MessageTableEntry *e = language->table; e->id; ++e) {
      ids.push_back(e->id);
      EXPECT_NE(e->text, nullptr) << language->code << " " << e->id;
    }
    EXPECT_EQ(ids, english) << language->code;
  }
}

TEST_F(MessageTablesTest, SharedTextsAreIdenticalInEveryLanguage) {
  for (UINT id : {4535u, 20065u}) {
    // The English text comes from the raw array, so it stays the reference while the loop changes
    // the current language.
    const char *english = RawText(g_MessageLanguages[0], id);
    ASSERT_NE(english, nullptr);
    for (const MessageLanguage *language : Languages()) {
      ASSERT_TRUE(SelectMessageLanguage(language->code));
      EXPECT_STREQ(LookupMessageText(id), english) << language->code << " " << id;
    }
  }
}

// Texts that other texts or formatting calls rely on, checked in every table.
TEST_F(MessageTablesTest, TranslationsKeepWhatCallersRelyOn) {
  const MessageLanguage &english = g_MessageLanguages[0];
  for (const MessageLanguage *language : Languages()) {
    const char *code = language->code;
    // Each id must exist in each table, since Placeholders cannot take a null text;
    // EveryTableHoldsTheEnglishPairsInOrder checks that. The comparison includes the order, so a
    // translation that swaps %1 and %2 fails.
    for (const MessageTableEntry *e = english.table; e->id; ++e)
      EXPECT_EQ(Placeholders(RawText(*language, e->id)), Placeholders(e->text)) << code << " " << e->id;
    // The exception style that hides cells is the built-in palette of that name.
    EXPECT_STREQ(RawText(*language, 4061), RawText(*language, 30010)) << code;
    // A title "%1 of %2" is recognised again by its " of " part.
    EXPECT_EQ(std::string("%1") + RawText(*language, 30099) + "%2", RawText(*language, 30100)) << code;
    // Number-format names are matched by text, so each names one type.
    std::set<std::string> names;
    // The insertion reports false for a name already in the set, so two equal names among the 47
    // ids from 4076 to 4122 fail at the second one.
    for (UINT id = 4076; id <= 4122; ++id) EXPECT_TRUE(names.insert(RawText(*language, id)).second) << code << " " << id;
  }
}

TEST_F(MessageTablesTest, TranslatedTextsAreCodePage1252Bytes) {
  // Accented letters are single bytes here: \xe9 is one byte, where UTF-8 would need two. Some
  // literals are split, as in "ge\xf6" "ffnet", because a hex escape takes in each hex digit that
  // follows and would swallow the f's. Matching a part of the text is enough to show the encoding.
  const struct {
    const char *code;
    UINT id;
    const char *part;
  } cases[] = {
      {"FR", 3102, "connect\xe9s \xe0 ce cube"},
      {"DE", 1027, "ge\xf6" "ffnet"},
      {"SV", 4073, "L\xe5ga"},
      {"ES", 4447, "\xbfQuer\xed" "a"},
      {"FI", 4196, "P\xc4IV\xc4M\xc4\xc4R\xc4"},
      {"NL", 8000, "ge\xefnstalleerd"},
      {"IT", 8050, "pi\xe8"},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(SelectMessageLanguage(c.code));
    EXPECT_NE(Text(c.id).find(c.part), std::string::npos) << c.code << " " << c.id << ": " << Text(c.id);
  }
}

TEST_F(MessageTablesTest, UnknownIdsGiveTheUnknownText) {
  const struct {
    int id;
    const char *text;
  } cases[] = {
      {8066, "Unknown String ID = 8066"}, {8076, "Unknown String ID = 8076"}, {0, "Unknown String ID = 0"},
      {99999, "Unknown String ID = 99999"}, {-7, "Unknown String ID = -7"},
  };
  for (const auto &c : cases) {
    // The lookup reports an unknown id with null, while the loaders below put a replacement text
    // in its place. Id 0 is unknown too, being the end mark of the tables. The id -7 becomes
    // 4294967289 as a UINT, yet the text must show -7, so the number is printed as signed.
    EXPECT_EQ(LookupMessageText(UINT(c.id)), nullptr) << c.id;
    CString loaded;
    LoadMessageText(loaded, c.id);
    EXPECT_STREQ(loaded, c.text);
    EXPECT_STREQ(CResourceString(c.id), c.text);
    CString viaString;
    // LoadString returns 1 for an unknown id as well, so its result cannot tell a caller whether
    // the text exists; LookupMessageText can.
    EXPECT_EQ(viaString.LoadString(UINT(c.id)), 1);
    EXPECT_STREQ(viaString, c.text);
  }
}

TEST_F(MessageTablesTest, SelectingALanguage) {
  const struct {
    const char *asked;
    const char *current;
  } cases[] = {
      {"fr", "FR"}, {"Fi", "FI"}, {"SV", "SV"}, {"xx", "EN"}, {"", "EN"}, {nullptr, "EN"},
  };
  for (const auto &c : cases) {
    // German is selected before each case so that a fall back to English shows as a real change
    // and not as a setting left from the case before.
    ASSERT_TRUE(SelectMessageLanguage("DE"));
    // Upper and lower case are treated alike. An unknown, empty or null code selects English and
    // still counts as success.
    EXPECT_TRUE(SelectMessageLanguage(c.asked)) << (c.asked ? c.asked : "null");
    EXPECT_STREQ(GetMessageLanguage(), c.current);
    const MessageLanguage *table = nullptr;
    for (const MessageLanguage *l : Languages())
      if (std::strcmp(l->code, c.current) == 0) table = l;
    ASSERT_NE(table, nullptr);
    // The name alone could change without the texts, so one text is also compared with the raw
    // table of the expected language.
    EXPECT_STREQ(LookupMessageText(4505), RawText(*table, 4505));
  }
}

TEST_F(MessageTablesTest, StringLoadingFollowsTheCurrentLanguage) {
  CString text;
  EXPECT_EQ(text.LoadString(25358), 1);
  EXPECT_STREQ(text, "Other");
  ASSERT_TRUE(SelectMessageLanguage("de"));
  // Loading into a string that already has a text replaces it, so the same variable can be used
  // after the switch.
  text.LoadString(25358);
  EXPECT_STREQ(text, RawText(g_MessageLanguages[2], 25358));
  // Without this check, a German table that still held the English text would pass.
  EXPECT_STRNE(text, "Other");
}

TEST_F(MessageTablesTest, TablesAreBuiltAgainWithEnglishCurrent) {
  ASSERT_TRUE(SelectMessageLanguage("it"));
  // Building again while Italian is current must succeed and drop that choice.
  EXPECT_EQ(BuildMessageTables(), 1);
  EXPECT_STREQ(GetMessageLanguage(), "EN");
  EXPECT_EQ(Text(4505), "All dimensions");

  // A text asked for before any set-up, or after the tables were freed,
  // comes from English tables built on demand.
  FreeMessageTables();
  // The lookup comes first after the freeing because it is the call that has to bring the tables
  // back; the language is asked for afterwards.
  EXPECT_EQ(Text(4505), "All dimensions");
  EXPECT_STREQ(GetMessageLanguage(), "EN");
}

TEST_F(MessageTablesTest, RepeatedIdKeepsItsText) {
  int pairs = 0;
  // Counts in the raw array, since a lookup gives one text however often the id occurs. The
  // repetition is a property of the tables that must be kept, and it must neither break the
  // building nor change the text found.
  for (const MessageTableEntry *e = g_MessageLanguages[0].table; e->id; ++e) pairs += e->id == 14154;
  EXPECT_EQ(pairs, 2);
  EXPECT_EQ(Text(14154), "?");
}

TEST_F(MessageTablesTest, RaisedTextsReachTheCatcher) {
  // CResourceString can be caught as CString, so its handler has to stand first; behind the
  // CString handler it would never be reached. The FAIL after the call runs just when the helper
  // returns instead of throwing.
  try {
    ThrowErrorText("ZRX Load Error : no Document element");
    FAIL() << "ThrowErrorText returned";
  } catch (const CResourceString &) {
    FAIL() << "a plain text was raised as a message";
  } catch (const CString &text) {
    EXPECT_STREQ(text, "ZRX Load Error : no Document element");
  }

  try {
    ThrowResourceString(30093);
    FAIL() << "ThrowResourceString returned";
  } catch (const CResourceString &text) {
    EXPECT_STREQ(text, "Cannot open report. Cube does not contain any data which the report was based on.");
  }

  // The conversion boundary catches every raised text as a CString.
  try {
    // An id without a text is raised like any other and carries the replacement text, so a wrong
    // id does not hide the error itself.
    ThrowResourceString(8066);
  } catch (const CString &text) {
    EXPECT_STREQ(text, "Unknown String ID = 8066");
  }
}

TEST_F(MessageTablesTest, CopyOfAResourceStringOwnsItsText) {
  CResourceString original(4505);
  CResourceString copy(original);
  EXPECT_STREQ(copy, "All dimensions");
  // An ordinary CString copy may share its buffer and raise the reference count. Here the buffers
  // must differ and the original's count must stay 1, so the copy does not depend on the original,
  // which matters when a raised string outlives the one it was made from.
  EXPECT_NE(copy.GetData(), original.GetData());
  EXPECT_EQ(original.GetData()->nRefs, 1);
}

}  // namespace
