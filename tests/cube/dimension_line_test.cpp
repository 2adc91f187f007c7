// The dimension line built from the sample cube and from changed copies of
// it: measure slots, context ids, labels, refusals, and cubes with one or
// no dimension or with their dimensions in another order.
#include "ReportFixture.h"

namespace report_test {
namespace {

// The id range matters as well as the text: an object outside 10 to 99 that carries the same text
// of kind 0 does not match.
DWORD DimensionId(const char *name) {
  return SqliteValue(std::string("SELECT object FROM texts WHERE kind = 0 AND text = '") + name +
                     "' AND object BETWEEN 10 AND 99");
}

// The two lowest measures by seq, in that order. Build puts the first into the measure entry and
// the second into the slot after it, so tests compare by position.
std::vector<DWORD> FirstMeasures() {
  return {SqliteValue("SELECT id FROM measures ORDER BY seq LIMIT 1"),
          SqliteValue("SELECT id FROM measures ORDER BY seq LIMIT 1 OFFSET 1")};
}

// A document whose session has the cube open and whose datagrid is bound.
class OpenDocument : public Report {
 public:
  // The connect string has to be set before Open, which reads the cube. A cube that the session
  // refuses makes this constructor throw, so such cubes need a plain Report instead.
  explicit OpenDocument(const char *cube = "sales") {
    Grid().GetSession()->SetConnectString(cube);
    Grid().GetSession()->Open();
  }
  // Binds the grid before building the line from its session and data manager. A binding failure
  // leaves as an exception; only the outcome of the line's own Build comes back as a DL_ code.
  LONG Build() {
    Grid().BindCube();
    return Line().Build(Grid().GetSession(), Grid().GetDataManager(), doc.get());
  }
};

TEST(DimensionLine, BuildPresetsTheFirstTwoMeasures) {
  OpenDocument d;
  ASSERT_EQ(d.Build(), DL_OK);
  CZRDimensionList &line = d.Line();
  const int dimensions = 5;
  // Five dimensions put the measure entry last, at index 4. Its second slot follows at index 5,
  // which makes six objects, although only one of the two slots is visible at first.
  EXPECT_EQ(line.GetMeasurePosition(), dimensions - 1);
  EXPECT_EQ(line.GetMeasureBase(), dimensions - 1);
  EXPECT_EQ(line.GetObjectCount(), dimensions + 1);
  EXPECT_EQ(line.GetMeasureSlotCapacity(), 2);
  EXPECT_EQ(line.GetVisibleMeasureSlots(), 1);
  EXPECT_EQ(line.GetMeasureDimensionId(), DimensionId("Measures"));
  std::vector<DWORD> measures = FirstMeasures();
  int m = line.GetMeasurePosition();
  EXPECT_EQ(line.GetObject(m)->GetContextId(), measures[0]);
  EXPECT_EQ(line.GetObject(m + 1)->GetContextId(), measures[1]);
  EXPECT_EQ(line.GetObject(m + 1)->GetName(), CString("Measures"));
  EXPECT_EQ(line.GetObject(m)->GetRootId(), RootId("Measures"));

  int count = 0;
  // The count covers dimensions, not slots: 5 here while the line holds 6 objects. The element
  // just past the count, ids[5], is read below and must be 0.
  const DWORD *ids = line.GetContextIds(count);
  ASSERT_EQ(count, dimensions);
  for (const char *name : {"Years", "Products", "Regions", "Channels"})
    EXPECT_EQ(ids[line.FindDimension(DimensionId(name))], RootId(name)) << name;
  EXPECT_EQ(ids[m], measures[0]);
  EXPECT_EQ(ids[m + 1], 0u);
  EXPECT_EQ(line.GetMeasureContext(), measures[0]);
  EXPECT_EQ(line.GetContextOfDimension(DimensionId("Regions")), RootId("Regions"));
  EXPECT_EQ(line.GetContextOfDimension(12345), 0u);
}

TEST(DimensionLine, SlotsClampAndContextsStayInTheirDimension) {
  OpenDocument d;
  ASSERT_EQ(d.Build(), DL_OK);
  CZRDimensionList &line = d.Line();
  int m = line.GetMeasurePosition();
  std::vector<DWORD> measures = FirstMeasures();

  // The slot setters return the previous value and clamp the new one. With a capacity of 2, slot 5
  // becomes slot 1, and the context ids then show the second measure at the measure entry.
  EXPECT_EQ(line.SetCurrentMeasureSlot(5), 0);
  EXPECT_EQ(line.GetCurrentMeasureSlot(), 1);
  int count = 0;
  EXPECT_EQ(line.GetContextIds(count)[m], measures[1]);
  EXPECT_EQ(line.SetVisibleMeasureSlots(9), 1);
  EXPECT_EQ(line.GetVisibleMeasureSlots(), 2);
  EXPECT_EQ(line.SetVisibleMeasureSlots(0), 2);
  EXPECT_EQ(line.GetVisibleMeasureSlots(), 1);

  // Growing from 2 to 3 slots gives m + 3 = 7 objects. Asking for 0 still leaves one slot, so the
  // line shrinks to 5 objects, and current slot 1, which no longer exists, falls back to 0.
  EXPECT_EQ(line.SetMeasureSlotCount(3), 2);
  EXPECT_EQ(line.GetObjectCount(), m + 3);
  EXPECT_EQ(line.GetObject(m + 2)->GetContextId(), measures[0]) << "a new slot copies the measure entry";
  EXPECT_EQ(line.SetMeasureSlotCount(0), 3);
  EXPECT_EQ(line.GetMeasureSlotCapacity(), 1);
  EXPECT_EQ(line.GetObjectCount(), m + 1);
  EXPECT_EQ(line.GetCurrentMeasureSlot(), 0);

  // Another dimension's category at an entry: refused, nothing changes.
  DWORD germany = CategoryId("Regions", "Germany");
  int years = line.FindDimension(DimensionId("Years"));
  int regions = line.FindDimension(DimensionId("Regions"));
  EXPECT_EQ(line.SetContextCategory(germany, years, 0), DL_NO_CATEGORY);
  EXPECT_EQ(line.GetObject(years)->GetContextId(), RootId("Years"));
  // An entry index beyond the line gives the same code as a category of the wrong dimension,
  // whereas an unknown category id gives DL_NO_DIMENSION.
  EXPECT_EQ(line.SetContextCategory(germany, 99, 0), DL_NO_CATEGORY);
  EXPECT_EQ(line.SetContextCategory(987654, regions, 0), DL_NO_DIMENSION);
  EXPECT_EQ(line.SetContext(987654, 0), DL_NO_DIMENSION);

  d.Grid().AddRefreshFlags(0);
  // SetContext takes no entry index: it finds the entry through the category's own dimension, so
  // Germany lands at Regions.
  EXPECT_EQ(line.SetContext(germany, 0), DL_OK);
  EXPECT_EQ(line.GetObject(regions)->GetContextId(), germany);
  EXPECT_EQ(line.GetContextIds(count)[regions], germany);
  EXPECT_TRUE(d.Grid().GetRefreshFlags() & CZRDatagrid::REFRESH_CLEAR_ALL_SUPPRESSION);

  // Labels: kind 2, or kind 1 first in label mode 1.
  CZRDimensionObject *region = line.GetObject(regions);
  EXPECT_EQ(region->GetLabel(), CString("Germany"));
  region->SetLabelMode(1);
  EXPECT_EQ(region->GetLabel(), CString("DE"));
  CString label;
  // The lookup by context follows the label mode of the entry, hence DE and not Germany after the
  // switch to mode 1.
  EXPECT_TRUE(line.GetLabelOfContext(germany, label));
  EXPECT_EQ(label, CString("DE"));
  EXPECT_FALSE(line.GetLabelOfContext(987654, label));

  // Back to the root.
  EXPECT_EQ(line.SetContext(RootId("Regions"), 0), DL_OK);
  EXPECT_EQ(line.GetContextIds(count)[regions], RootId("Regions"));
}

TEST(DimensionLine, OneDimensionCubeHasNothingToPreselect) {
  // The variant must exist before OpenDocument is constructed, because that constructor already
  // opens it. Only dimension 14, the measures, is left.
  entity_test::CubeVariant variant(
      "DELETE FROM dimensions WHERE id <> 14; DELETE FROM categories WHERE dimension <> 14;"
      "DELETE FROM levels WHERE dimension <> 14;");
  OpenDocument d("variant");
  EXPECT_EQ(d.Build(), DL_NOTHING);
  EXPECT_EQ(d.Line().GetObjectCount(), 2) << "the measures entry and its second slot";
}

// MDC code of what the call threw, 0 when it threw nothing.
template <class F> LONG MdcCode(F &&call) {
  try {
    call();
  } catch (CMDCException *e) {
    LONG code = e->m_code;
    delete e;
    return code;
  }
  return 0;
}

TEST(DimensionLine, CubeWithoutDimensionsCannotBeBound) {
  entity_test::CubeVariant variant("DELETE FROM dimensions;");
  Report r;
  r.Grid().GetSession()->SetConnectString("variant");
  EXPECT_EQ(MdcCode([&] { r.Grid().GetSession()->Open(); }), MDC_EMPTY_CUBE) << "the session refuses it";
  // Binding a session that knows no dimension.
  EXPECT_EQ(MdcCode([&] { r.Grid().BindCube(); }), MDC_EMPTY_CUBE);
  CMeasureCollectionProxy measures;
  EXPECT_EQ(r.Grid().GetMeasureCollection(measures), 0);
}

// A cube rebuilt with its dimensions in another order keeps the saved
// contexts at their own dimensions.
TEST(DimensionLine, SavedContextsFollowTheirDimensionInAnotherOrder) {
  // Exchanges the places of dimensions 10 and 12. Parking 10 at 99 first keeps the two from
  // sharing a seq in between. Seq 1 then gives Regions index 0, and seq 3 gives Years index 2.
  entity_test::CubeVariant variant(
      "UPDATE dimensions SET seq = 99 WHERE id = 10; UPDATE dimensions SET seq = 1 WHERE id = 12;"
      "UPDATE dimensions SET seq = 3 WHERE id = 10;");
  Report r;
  std::string text = ReadFixture("names.zrx");
  // 12 is the length of the text Cube="sales". If the fixture lacked that text, find would return
  // npos and replace would throw.
  text.replace(text.find("Cube=\"sales\""), 12, "Cube=\"variant\"");
  ASSERT_EQ(r.BindFailure(r.Parse(text)), "");
  CZRDimensionList &line = r.Line();
  EXPECT_EQ(line.FindDimension(DimensionId("Regions")), 0);
  EXPECT_EQ(line.GetObject(0)->GetContextId(), CategoryId("Regions", "Germany"));
  int years = line.FindDimension(DimensionId("Years"));
  EXPECT_EQ(years, 2);
  EXPECT_EQ(line.GetObject(years)->GetContextId(), RootId("Years"));
}

}  // namespace
}  // namespace report_test
