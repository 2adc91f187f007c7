// The small text services beside date and time text: message placeholders,
// the shared text-measuring font and the string holder on a private heap.
#include <gtest/gtest.h>

#include <cstring>

#include "ZRFont.h"
#include "MessageFormat.h"
#include "Multibyte.h"
#include "PrivateHeap.h"
#include "StringHolder.h"
#include "locale_test_messages.h"

namespace {

TEST(MessagePlaceholders, FillNumberedPlaceholders) {
  LocaleTestMessages messages;
  CString out;
  FormatMessageById2(out, LocaleTestMessages::kOpenIn, "A", "B");
  EXPECT_STREQ(out, "open A in B");
  FormatMessageById1(out, LocaleTestMessages::kTwice, "x");
  EXPECT_STREQ(out, "x and %1");  // only the first occurrence
  // A placeholder inside an inserted text is filled by a later step.
  FormatMessageById2(out, LocaleTestMessages::kSelfRef, "%2", "B");
  EXPECT_STREQ(out, "B-%2");
  // "%1" also matches the start of "%10".
  FormatMessageById1(out, LocaleTestMessages::kTen, "Z");
  EXPECT_STREQ(out, "Z0|%1");
  CString texts[3] = {"a", "b", "c"};
  FormatMessageById(out, LocaleTestMessages::kOpenIn, texts, 3);
  EXPECT_STREQ(out, "open a in b");
  out = "kept?";
  FormatMessageById(out, LocaleTestMessages::kOpenIn, texts, 0);
  EXPECT_STREQ(out, "");
  FormatMessageById1(out, 12345, "x");
  EXPECT_STREQ(out, "Unknown String ID = 12345");
}

TEST(MultibyteSupport, SharesOneFontObject) {
  CMultibyteSupport first;
  ASSERT_TRUE(CMultibyteSupport::IsCreated());
  ZRFont *shared = CMultibyteSupport::GetSharedFont();
  ASSERT_NE(shared, nullptr);
  {
    CMultibyteSupport second;
    EXPECT_EQ(CMultibyteSupport::GetSharedFont(), shared);
  }
  EXPECT_EQ(CMultibyteSupport::GetSharedFont(), shared);  // destructors leave it
  EXPECT_EQ(first.GetTextLength("Caf\xE9 au lait"), 12);
  EXPECT_EQ(first.GetTextLength(""), 0);
  EXPECT_EQ(first.GetTextLength(nullptr), 0);
}

class StringHolder : public ::testing::Test {
protected:
  void TearDown() override {
    CPrivateHeap::SetCurrent(nullptr);
    m_h.Destroy();
    m_other.Destroy();
  }
  CPrivateHeap m_h, m_other;
};

TEST_F(StringHolder, KeepsItsHeapWhateverIsCurrentLater) {
  CStringHolder *holder;
  {
    CCurrentHeapScope scope(&m_h);
    holder = new CStringHolder;
  }
  EXPECT_EQ(holder->GetPrivateHeap(), &m_h);
  {
    CCurrentHeapScope scope(&m_other);
    *holder = "label text";
    EXPECT_EQ(CPrivateHeap::GetCurrent(), &m_other);  // restored after the allocation
  }
  EXPECT_TRUE(HeapValidate(m_h.GetHandle(), 0, const_cast<char *>(holder->GetText())));
  EXPECT_STREQ(holder->GetText(), "label text");
  EXPECT_EQ(holder->GetLength(), 10);
  {
    CCurrentHeapScope scope(&m_other);
    delete holder;  // frees on H and leaves H current
    EXPECT_EQ(CPrivateHeap::GetCurrent(), &m_h);
  }
}

TEST_F(StringHolder, AssignmentBufferAndEmpty) {
  CCurrentHeapScope scope(&m_h);
  CStringHolder a, b;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_STREQ(a.GetText(), "");
  a = "hello";
  b = a;
  EXPECT_STREQ(b.GetText(), "hello");
  b = b;  // self-assignment changes nothing
  EXPECT_STREQ(b.GetText(), "hello");
  b = a.GetText() + 2;  // a text of another holder
  EXPECT_STREQ(b.GetText(), "llo");
  b = b.GetText() + 1;  // a text of its own buffer
  EXPECT_STREQ(b.GetText(), "lo");
  CStringHolder empty;
  b = empty;
  EXPECT_TRUE(b.IsEmpty());
  b = static_cast<const char *>(nullptr);
  EXPECT_TRUE(b.IsEmpty());
  char *buffer = a.GetBuffer(40);
  EXPECT_STREQ(buffer, "hello");
  std::memset(buffer + 5, 'x', 35);
  buffer[40] = '\0';
  EXPECT_EQ(a.GetLength(), 40);
  EXPECT_EQ(a.GetBuffer(3), a.GetText());  // long enough already
  CStringHolder fresh;
  char *start = fresh.GetBuffer(8);
  ASSERT_NE(start, nullptr);
  EXPECT_STREQ(start, "");
  a.Empty();
  EXPECT_EQ(a.GetLength(), 0);
}

}  // namespace
