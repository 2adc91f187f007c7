// The cube model cache: ids, record copies, the level lookup, the measure
// format code and the cache dump.
#include <gtest/gtest.h>

#include <cstring>

#include "DriverTestEnv.h"
#include "ZrdsplConnect.h"
#include "ZrdsplDatabase.h"
#include "ZrdsplDriver.h"
#include "ZrdsplEntry.h"
#include "ZrdsplStrings.h"

using driver_test::ReadFile;
using driver_test::ScratchDir;

namespace {

// A driver with one cube model reachable under connection number 5.
class ModelFixture : public ::testing::Test {
 protected:
  // The ini section bears the same name, "model", that zrdsplInitial gets, and it is written first
  // so that the log settings are in place when the driver starts.
  void SetUp() override {
    dir_.WriteIni("[Vorquay Server - model]\nLogfile=" + dir_.File("bw.log") + "\n");
    driver_ = static_cast<CZRDSPLDriver *>(zrdsplInitial("model"));
    ASSERT_NE(driver_, nullptr);
    auto entry = std::make_unique<CZRDSPLServerEntry>();
    auto model = std::make_unique<CZRDSPLDatabase>(driver_);
    // The raw pointer is taken before the moves below. The driver then owns the entry and the
    // entry owns the model, so model_ dangles once a test clears m_pServerEntries or ends the
    // driver.
    model_ = model.get();
    // zrdsplFindLevelId gets a connection number, not a model; this entry lets number 5 lead to
    // the model.
    model_->m_pConnectionNumbers[kConnection] = {kConnection, 1};
    entry->m_pCubeModels[0] = std::move(model);
    driver_->m_pServerEntries[0] = std::move(entry);
  }
  // A test that ends the driver itself must set driver_ to null, or the instance would be ended
  // twice.
  void TearDown() override {
    if (driver_) zrdsplFinal(driver_);
  }

  // Ids come from the model's own counter, so in a fresh model the first three calls store levels
  // 10, 11 and 12. The same id is the map key and part of the record. The dimension is just a
  // number here; no dimension record is made for it.
  void AddLevel(DWORD dimension, const char *hierarchy, LONG number) {
    auto level = std::make_unique<CZRDSPLLevel>();
    DWORD id = model_->TakeObjectId();
    level->m_rec = {id, dimension, 0};
    level->HIERARCHY_UNIQUE_NAME = hierarchy;
    level->LEVEL_NUMBER = number;
    model_->m_pMapLevelId[id] = std::move(level);
  }

  static constexpr WORD kConnection = 5;
  ScratchDir dir_;
  CZRDSPLDriver *driver_ = nullptr;
  CZRDSPLDatabase *model_ = nullptr;
};

}  // namespace

TEST(CubeModel, IdsStartAtTenAndAreUniquePerModel) {
  CZRDSPLDatabase first(nullptr), second(nullptr);
  std::set<DWORD> seen;
  // 70000 ids starting at 10 end at 70009, beyond the 65535 that a 16-bit counter could hold.
  for (int i = 0; i < 70000; ++i) EXPECT_TRUE(seen.insert(first.TakeObjectId()).second);
  EXPECT_EQ(*seen.begin(), 10u);
  EXPECT_EQ(*seen.rbegin(), 70009u);  // no wrap past 16 bits
  EXPECT_EQ(second.TakeObjectId(), 10u);
  // Giving back takes no id: it undoes the latest take, so 10 is handed out again and the count
  // goes on with 11.
  second.GiveBackObjectId();
  EXPECT_EQ(second.TakeObjectId(), 10u);
  EXPECT_EQ(second.TakeObjectId(), 11u);
}

// The three levels get ids 10, 11 and 12. The first two differ only in level number, the last two
// only in dimension, so each part of the key has to be compared to find the right one.
TEST_F(ModelFixture, FindLevelIdComparesTheHierarchyWithRegardToCase) {
  AddLevel(10, "[Time].[Calendar]", 0);
  AddLevel(10, "[Time].[Calendar]", 1);
  AddLevel(20, "[Time].[Calendar]", 1);
  // The start value is neither a valid result nor 0, so the 0 expected after the failed lookup
  // must have been written by the call.
  DWORD id = 99;
  EXPECT_EQ(zrdsplFindLevelId(driver_, kConnection, 10, "[Time].[Calendar]", 1, &id), 0);
  EXPECT_EQ(id, 11u);
  EXPECT_EQ(zrdsplFindLevelId(driver_, kConnection, 20, "[Time].[Calendar]", 1, &id), 0);
  EXPECT_EQ(id, 12u);
  EXPECT_EQ(zrdsplFindLevelId(driver_, kConnection, 10, "[time].[calendar]", 1, &id), 3);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(driver_->m_error.GetNumber(), ZRDSPL_MSG_INTERNAL);
  // Without clearing, the error number left by the lookup above would satisfy the next check even
  // if the unknown connection recorded nothing.
  driver_->m_error.Clear();
  EXPECT_EQ(zrdsplFindLevelId(driver_, 77, 10, "[Time].[Calendar]", 1, &id), 3);  // no such connection
  EXPECT_EQ(driver_->m_error.GetNumber(), ZRDSPL_MSG_INTERNAL);
  // The depth is back at its idle value of -1, so failed lookups also leave the nesting they
  // entered.
  EXPECT_EQ(driver_->Depth(), -1);
}

TEST_F(ModelFixture, FindLevelIdLogsOneLevelBelowItsCaller) {
  {
    // Stands in for a calling entry point: while it lives, the lookup is nested, which gives its
    // log line one tab and the failure line two. The inner block ends it before the driver goes.
    CZRDSPLDepth caller(driver_);
    DWORD id;
    zrdsplFindLevelId(driver_, kConnection, 10, "[None]", 0, &id);
  }
  std::string path = zrdsplLogFilePath();
  zrdsplFinal(driver_);
  // Keeps TearDown from ending the same instance again.
  driver_ = nullptr;
  std::string log = ReadFile(path);
  EXPECT_NE(log.find("\n\t---- zrdsplGetLevelId c5\n\n\t\t*E* failure in zrdsplFindLevelId\n"), std::string::npos)
      << log;
}

// Both members go straight into the category map under ids 10 and 11. The dump pads names to 25
// characters: "[Time]" has 6 and gets 19 blanks, "[Time].[1999]" has 13 and gets 12.
TEST_F(ModelFixture, DumpListsTheCategoriesWhenTheModelEnds) {
  for (const char *name : {"[Time]", "[Time].[1999]"}) {
    auto object = std::make_unique<CZRDSPLObject>();
    object->m_nKind = ZRDSPL_KIND_MEMBER;
    object->m_strUniqueName = name;
    model_->m_pMapCatId[model_->TakeObjectId()] = std::move(object);
  }
  auto connect = std::make_unique<CZRDSPLConnect>(driver_);
  // The connection's number supplies the "c5" column of the dump.
  connect->m_nConnection = kConnection;
  model_->m_pConnections[0] = std::move(connect);
  std::string path = zrdsplLogFilePath();
  // Destroying the entry destroys the model it owns, and that writes the dump. The driver itself
  // lives on until TearDown, so the text must reach the file without waiting for zrdsplFinal.
  driver_->m_pServerEntries.clear();  // ends the model
  std::string log = ReadFile(path);
  std::string dump = std::string("\tZRDS ID\tConnection\tCategory Unique Name     \n") +
                     "\t-------\t----------\t--------------------     \n" +
                     "\n\t#10\tc5\t\t[Time]" + std::string(19, ' ') +
                     "\n\t#11\tc5\t\t[Time].[1999]" + std::string(12, ' ');
  EXPECT_NE(log.find(dump), std::string::npos)
      << log;
}

// With no categories even the column heading is left out, which is why a search for "ZRDS ID" is
// enough.
TEST_F(ModelFixture, EmptyModelWritesNoDump) {
  std::string path = zrdsplLogFilePath();
  driver_->m_pServerEntries.clear();
  EXPECT_EQ(ReadFile(path).find("ZRDS ID"), std::string::npos);
}

TEST(CubeRecords, CopiesOwnTheirTextsAndKeepTheirGuid) {
  auto source = std::make_unique<CZRDSPLLevel>();
  source->LEVEL_UNIQUE_NAME = "[Time].[Year]";
  source->LEVEL_NUMBER = 1;
  source->LEVEL_GUID[0] = 0xAA;
  CZRDSPLLevel copy;
  EXPECT_EQ(zrdsplCopyObject(&copy, source.get(), ZRDSPL_TYPE_LEVEL), &copy);
  source.reset();  // the copy's texts must outlive the source
  EXPECT_EQ(copy.LEVEL_UNIQUE_NAME, "[Time].[Year]");
  EXPECT_EQ(copy.LEVEL_NUMBER, 1);
  // The GUID is the one field here that is not carried over: the source has 0xAA, the copy keeps
  // its initial 0.
  EXPECT_EQ(copy.LEVEL_GUID[0], 0);
  zrdsplFreeObjectTexts(ZRDSPL_TYPE_LEVEL, &copy);
  EXPECT_TRUE(copy.LEVEL_UNIQUE_NAME.empty());
}

// Copying adds a reference instead of duplicating the text: the count is 2 while the copy lives
// and drops to 1 when the inner block destroys it.
TEST(CubeRecords, HierarchyCopySharesItsPropertyTextByReference) {
  CZRDSPLHierarchy source;
  source.m_pPropertyText = CZRDSPLPropertyTextRef(new CZRDSPLPropertyText());
  {
    CZRDSPLHierarchy copy;
    zrdsplCopyObject(&copy, &source, ZRDSPL_TYPE_HIERARCHY);
    EXPECT_EQ(copy.m_pPropertyText.Get(), source.m_pPropertyText.Get());
    EXPECT_EQ(source.m_pPropertyText.Get()->RefCount(), 2);
  }
  EXPECT_EQ(source.m_pPropertyText.Get()->RefCount(), 1);
}

// Only the dimension's own fields are copied. Its hierarchies are held by unique_ptr, so the
// target keeps its entry 40 and does not receive the source's entry 12.
TEST(CubeRecords, DimensionCopyKeepsItsOwnHierarchies) {
  CZRDSPLDimension source, copy;
  source.DIMENSION_UNIQUE_NAME = "[Product]";
  source.m_pMapHierarchyId[12] = std::make_unique<CZRDSPLHierarchy>();
  copy.m_pMapHierarchyId[40] = std::make_unique<CZRDSPLHierarchy>();
  zrdsplCopyObject(&copy, &source, ZRDSPL_TYPE_DIMENSION);
  EXPECT_EQ(copy.DIMENSION_UNIQUE_NAME, "[Product]");
  ASSERT_EQ(copy.m_pMapHierarchyId.size(), 1u);
  EXPECT_EQ(copy.m_pMapHierarchyId.begin()->first, 40u);
}

// The target pointer comes back in all three cases, even when it is null, so the return value does
// not tell whether anything was copied.
TEST(CubeRecords, NullOrMismatchedRecordsCopyNothing) {
  CZRDSPLLevel level;
  level.LEVEL_NAME = "kept";
  CZRDSPLCube cube;
  cube.CUBE_NAME = "Sales";
  EXPECT_EQ(zrdsplCopyObject(&level, nullptr, ZRDSPL_TYPE_LEVEL), &level);
  EXPECT_EQ(zrdsplCopyObject(&level, &cube, ZRDSPL_TYPE_LEVEL), &level);
  EXPECT_EQ(zrdsplCopyObject(nullptr, &cube, ZRDSPL_TYPE_CUBE), nullptr);
  EXPECT_EQ(level.LEVEL_NAME, "kept");
}

TEST(CubeRecords, MemberTextsAndChildListsAreFreedTogether) {
  CZRDSPLObject member;
  member.m_strUniqueName = "[Time].[1999]";
  member.m_pChildrenRollup = std::vector<DWORD>{11, 12};
  member.m_pShortText = "99";
  zrdsplFreeObjectTexts(ZRDSPL_TYPE_MEMBER, &member);
  EXPECT_TRUE(member.m_strUniqueName.empty());
  EXPECT_FALSE(member.m_pChildrenRollup.has_value());
  EXPECT_EQ(member.m_pShortText, "99");  // fetched texts live as long as the member
}

TEST(CubeRecords, SchemaTypesCompareTheWholeGuid) {
  EXPECT_EQ(zrdsplGetSchemaType(vqole::MDSCHEMA_CUBES), ZRDSPL_TYPE_CUBE);
  EXPECT_EQ(zrdsplGetSchemaType(vqole::MDSCHEMA_MEMBERS), ZRDSPL_TYPE_MEMBER);
  EXPECT_EQ(zrdsplGetSchemaType(vqole::DBSCHEMA_CATALOGS), ZRDSPL_TYPE_CATALOG);
  vqole::GUID near = vqole::MDSCHEMA_LEVELS;
  // Flips one bit in the last byte, so a comparison that stopped any earlier would still report a
  // level.
  near.Data4[7] ^= 1;
  EXPECT_EQ(zrdsplGetSchemaType(near), ZRDSPL_TYPE_OTHER);
}

TEST(CubeRecords, RestrictionsHoldTextsUntilFreed) {
  CZRDSPLRestrictions r;
  ASSERT_TRUE(r.pRgRestrictions);
  EXPECT_EQ(r.pRgRestrictions[0].vt, vqole::VT_EMPTY);
  // Columns count from 1 while the array counts from 0: column 1 is stored in element 0. Column 33
  // is refused.
  EXPECT_TRUE(r.SetText(1, "FoodMart"));
  EXPECT_TRUE(r.SetText(1, "Sales"));  // replaces, frees the old text
  EXPECT_FALSE(r.SetText(33, "x"));
  EXPECT_EQ(r.pRgRestrictions[0].vt, vqole::VT_BSTR);
  EXPECT_EQ(std::u16string(r.pRgRestrictions[0].bstrVal), u"Sales");
}

// A code is a number pattern, "~" and the count of decimals: "1,234.50" has grouping and two
// decimals, so it gives "#,##0~2". A percent sample may come with its value as shown or as a
// hundredth: 12.5 for "12.5%", 0.4 for "40.0%". "1,234" with value 0 does not agree with its
// number and gives "General". The comparison heeds case.
TEST(MeasureFormat, CodesOfProviderSamples) {
  struct Case {
    const char *sample;
    double value;
    const char *code;
  } cases[] = {
      {"1,234.50", 1234.5, "#,##0~2"},
      {"1234", 1234, "0~0"},
      {"$1,234.50", 1234.5, "$#,##0~2"},
      {"12.5%", 12.5, "0%~1"},
      {"40.0%", 0.4, "0%~1"},
      {"12.50%", 0.125, "0%~2"},
      {"%7", 0.07, "%0~0"},
      {"1.23E+03", 1230, "0E+00~2"},
      {"  1,234.50 ", 1234.5, "#,##0~2"},
      {"1 234,5", 1234.5, "#,##0~1"},
      {"1,234", 0, "General"},
      {"whatever text", 0, "General"},
      {"$12.5%", 12.5, "General"},
      {"%12.5", 12.5, "%0~1"},
      {"%$12.5", 12.5, "general"},
      {"1.5E+03%", 1500, "0general"},
  };
  for (const Case &c : cases) {
    char out[32] = "unset";
    EXPECT_EQ(zrdsplDeriveMeasureFormat(c.sample, c.value, out, sizeof out), 0);
    EXPECT_STREQ(out, c.code) << c.sample << " " << c.value;
  }
}

TEST(MeasureFormat, CodeThatDoesNotFitLeavesTheBufferAlone) {
  // The refused calls come first, since the last one overwrites "abc". It passes exactly the 5
  // bytes that "0%~1" needs with its NUL, the smallest length that works.
  char out[5] = "abc";
  zrdsplDeriveMeasureFormat("12.5%", 12.5, out, 4);  // "0%~1" needs 5 bytes
  EXPECT_STREQ(out, "abc");
  zrdsplDeriveMeasureFormat("1", 0, out, 5);  // "General" needs 8
  EXPECT_STREQ(out, "abc");
  zrdsplDeriveMeasureFormat("12.5%", 12.5, out, 5);
  EXPECT_STREQ(out, "0%~1");
}
