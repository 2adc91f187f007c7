// Member value maps saved as Item elements: single-category keys by their
// plain id, other keys by "T" and the key copy's serial id with the key
// written as a CatExp; read back by a second report through its name pool.
#include "expression_fixture.h"

#include <algorithm>
#include <map>

#include "DGNamePool.h"
#include "MemberValueMap.h"
#include "XMLDocument.h"

namespace expression_test {
namespace {

TEST(MemberValueMapItems, KeysTravelThroughTheNamePool) {
  const DWORD road = CategoryId("Products", "Road"), year = CategoryId("Years", "2025");
  std::string text;
  DWORD sumSerial = 0;
  Bytes sumExpanded;
  {
    BoundReport r;
    CZRCategoryExpression &a = r.Single(road);
    CZRCategoryExpression &sum = r.Make(Cat({{3}, BoundReport::Ref(a), OneId(year), {3, 255}}));
    sumExpanded = Expanded(*sum.GetStream());
    CMemberValueMap map;
    map.SetAt(a.GetStream(), 5);
    map.SetAt(sum.GetStream(), 9);
    map.SetAt(sum.GetStream(), 7);  // the second value wins
    ASSERT_EQ(map.GetCount(), 2u);
    // A copy keeps the key copies' serial ids.
    CMemberValueMap copy;
    copy.Copy(map);
    std::vector<DWORD> serials;
    copy.ForEach([&](const CZRRawBuffer &key, DWORD) { serials.push_back(key.GetSerialId()); });
    sumSerial = sum.GetStream()->GetSerialId();
    EXPECT_NE(std::find(serials.begin(), serials.end(), sumSerial), serials.end());

    text = r.Save([&](CXMLElement *connection) {
      CXMLElement *holder = connection->GetParent()->AddChild("Holder");
      copy.WriteXml(holder, r.Pool());
      std::map<std::string, std::string> items;
      for (CXMLElement *i = holder->FindChild("Item"); i; i = i->FindNextSibling("Item"))
        items[i->GetAttribute("RefId", "")] = i->GetAttribute("Value", "");
      EXPECT_EQ(items, (std::map<std::string, std::string>{{std::to_string(road), "5"},
                                                           {"T" + std::to_string(sumSerial), "7"}}));
    });
  }
  ASSERT_TRUE(Xmllint(text, "value_map_items.zrx")) << text;

  Report back;
  ASSERT_EQ(back.BindFailure(back.Parse(text)), "");
  CMemberValueMap map;
  map.ReadXml(back.xml.FindElement("Document.VorquayReport.Holder"), back.Pool(), back.Grid().GetHeap());
  ASSERT_EQ(map.GetCount(), 2u);
  DWORD value = 0;
  std::unique_ptr<CZRRawBuffer> single(Stream(Cat({{1}, OneId(road), {255}})));
  ASSERT_TRUE(map.Lookup(single.get(), value));
  EXPECT_EQ(value, 5u);
  CZRRawBuffer *read = back.Pool().GetExpression(("T" + std::to_string(sumSerial)).c_str())->GetStream();
  EXPECT_EQ(Expanded(*read), sumExpanded);
  ASSERT_TRUE(map.Lookup(read, value)) << "found by content";
  EXPECT_EQ(value, 7u);
  bool serialKept = false;
  map.ForEach([&](const CZRRawBuffer &key, DWORD) { serialKept |= key.GetSerialId() == sumSerial; });
  EXPECT_TRUE(serialKept);

  // An Item naming nothing stops the reading.
  CXMLDocument bad;
  CXMLTextSource source("<?xml version=\"1.0\"?><Holder><Item RefId=\"999\" Value=\"1\"/></Holder>");
  ASSERT_TRUE(bad.Parse(source));
  EXPECT_THROW(map.ReadXml(bad.FindElement("Holder"), back.Pool(), back.Grid().GetHeap()), CString);
}

}  // namespace
}  // namespace expression_test
