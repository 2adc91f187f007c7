// The title frame and what a text frame carries through: an empty title
// leaves no element, a filled one is Type "title"; attributes and children
// the frame does not model come back as read; drawing sets the border by
// the layout mode and skips an invisible title.
#include <gtest/gtest.h>

#include <string>

#include "MainView.h"
#include "TextFrame.h"
#include "XMLDocument.h"
#include "XmlText.h"
#include "vDC.h"

namespace {

using Doc = layout_test::XmlText;

TEST(TitleFrame, WritesAnElementOnlyWhenItHasSomething) {
  CTitleFrame empty;
  Doc none("");
  empty.WriteXml(none.root);
  EXPECT_EQ(none.root->CountChildren("TextFrame"), 0);

  Doc in("<TextFrame Type=\"title\" FrameVisible=\"false\"><Rect T=\"1\"/><Text>Quarterly &lt;Var&gt;CURRENT "
         "PERIOD&lt;/Var&gt;</Text><Line Text=\"x\"/></TextFrame>");
  CTitleFrame title;
  title.ReadText(in.root->FindChild("TextFrame"));
  Doc out("");
  title.WriteXml(out.root);
  CXMLElement *frame = out.root->FindChild("TextFrame");
  ASSERT_NE(frame, nullptr);
  std::string attributes;
  for (CXMLAttribute *a = frame->GetFirstAttribute(); a; a = a->GetNext())
    attributes += std::string(a->GetName()) + "=" + a->GetValueText() + " ";
  EXPECT_EQ(attributes, "FrameVisible=false Type=title ") << "carried, then the type";
  std::string children;
  for (CXMLElement *c = frame->GetFirstChild(); c; c = c->GetNextSibling()) children += c->GetName().GetString() + std::string(" ");
  EXPECT_EQ(children, "Text Rect Line ");
  EXPECT_STREQ(frame->FindChild("Line")->GetAttribute("Text", ""), "x");

  // Read again from what was written, it writes the same.
  Doc again(out.Text().substr(3, out.Text().size() - 7));
  CTitleFrame second;
  second.ReadText(again.root->FindChild("TextFrame"));
  Doc out2("");
  second.WriteXml(out2.root);
  EXPECT_EQ(out2.Text(), out.Text());
}

// Counts the output the frame's text reaches.
class CountingDC : public CvDC {
public:
  LONG TabbedTextOut(int x, int, UINT, const CRect *, const char *, int, int, const int *) override {
    ++outputs;
    return x;
  }
  BOOL IsOutputKind() override { return output; }
  int outputs = 0;
  BOOL output = 0;
};

TEST(TitleFrame, DrawingSetsTheBorderByTheLayoutMode) {
  Doc in("<TextFrame><Text>Title</Text></TextFrame>");
  CMainView view;
  CTitleFrame title;
  title.SetView(&view);
  title.ReadText(in.root->FindChild("TextFrame"));
  struct Case {
    int mode;
    BOOL output, border;
  };
  for (Case k : {Case{1, 0, 1}, Case{0, 0, 0}, Case{0, 1, 1}, Case{2, 0, 1}}) {
    view.SetLayoutMode(k.mode, FALSE);
    CountingDC dc;
    dc.output = k.output;
    EXPECT_EQ(title.DrawFrame(&dc, CRect(0, 0, 200, 40)), 1);
    EXPECT_EQ(title.GetBorder(), k.border) << k.mode << " " << k.output;
    EXPECT_EQ(dc.outputs, 1);
    EXPECT_EQ(dc.GetSavedCount(), 0);
  }
  title.SetVisible(0);
  CountingDC dc;
  EXPECT_EQ(title.DrawFrame(&dc, CRect(0, 0, 200, 40)), 0);
  EXPECT_EQ(dc.outputs, 0);
}

}  // namespace
