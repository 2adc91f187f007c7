// Binary attribute values: the packed form, the round trip for every length
// up to a few hundred bytes, decoding of malformed values, and an
// independent decoder reading what the writer wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "xml_test_util.h"
#include "scratch.h"

namespace {

std::string Encode(const std::vector<unsigned char> &bytes) {
  CXMLDocument doc;
  CXMLElement *e = doc.GetRoot()->AddChild("E");
  EXPECT_TRUE(e->SetBinaryAttribute("v", static_cast<int>(bytes.size()), bytes.data()));
  return e->GetAttribute("v", "");
}

std::string Decode(const std::string &value) {
  CXMLDocument doc;
  CXMLElement *e = doc.GetRoot()->AddChild("E");
  e->SetAttribute("v", value.c_str());
  CXMLString out;
  out = "left over";
  e->FindAttribute("v")->GetBinaryValue(out);
  return xmltest::AsStd(out);
}

std::vector<unsigned char> Pattern(size_t n, unsigned seed) {
  std::vector<unsigned char> bytes(n);
  for (size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<unsigned char>((i * seed + i / 7) & 0xFF);
  return bytes;
}

std::string Hex(const std::vector<unsigned char> &bytes) {
  std::string out;
  char two[3];
  for (unsigned char b : bytes) {
    snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

} // namespace

TEST(XMLBinary, PackedForm) {
  EXPECT_EQ(Encode({}), "1@");
  EXPECT_EQ(Encode({0, 0, 0}), "1C+@");
  EXPECT_EQ(Encode({0xFF}), "1A\x7F" "p)@");
  std::string full = Encode(std::vector<unsigned char>(45, 0));
  EXPECT_EQ(full, "1m:@:@:@@"); // 0x6D, then 61 '@' in runs of at most 20
  for (char c : Encode(Pattern(300, 13)).substr(1))
    EXPECT_TRUE(c >= 0x28 && c <= 0x7F) << static_cast<int>(c);
}

TEST(XMLBinary, EveryLengthSurvives) {
  for (size_t n = 0; n <= 400; ++n) {
    for (unsigned seed : {0u, 1u, 97u}) {
      std::vector<unsigned char> bytes = Pattern(n, seed);
      std::string back = Decode(Encode(bytes));
      ASSERT_EQ(back, std::string(bytes.begin(), bytes.end())) << "length " << n << " seed " << seed;
    }
  }
}

TEST(XMLBinary, MalformedValuesDecodeWithinTheirText) {
  struct {
    std::string value, want;
  } cases[] = {
      {"", ""},
      {"0C@@@@@", ""},            // not our packing
      {"1", ""},                  // no line at all
      {"1:", ""},                 // a count with nothing to repeat
      {"1C@", std::string(3, '\0')}, // a line cut short reads zeros
      {"1\x7F" + std::string(80, '@'), std::string(45, '\0')}, // claims 63 bytes, holds 45
      {"1&@C@@@@@", std::string(3, '\0')}, // a zero count repeats nothing
  };
  for (auto &c : cases)
    EXPECT_EQ(Decode(c.value), c.want) << c.value;
  std::string huge = "1";
  for (int i = 0; i < 5000; ++i)
    huge += ":m"; // 100000 claimed lines
  // 100000 'm': 1639 full lines of 45 bytes, and 21 characters holding 15.
  EXPECT_EQ(Decode(huge).size(), 1639u * 45 + 15);
  EXPECT_FALSE(CXMLElement().SetBinaryAttribute("v", -1, nullptr));
  EXPECT_FALSE(CXMLElement().SetBinaryAttribute("v", 3, nullptr));
  // Bytes whose packed lines could not be held in one value are refused
  // before any of them is read.
  const unsigned char one = 0;
  EXPECT_FALSE(CXMLElement().SetBinaryAttribute("v", std::numeric_limits<int>::max(), &one));
}

TEST(XMLBinary, IndependentDecoderReadsWhatTheWriterWrote) {
  if (!xmltest::HaveProgram("python3"))
    GTEST_SKIP() << "python3 is not installed";
  CXMLDocument doc;
  CXMLElement *top = doc.GetRoot()->AddChild("Document");
  std::vector<std::string> want;
  for (size_t n : {0, 1, 2, 3, 44, 45, 46, 89, 90, 91, 135, 256, 300, 333}) {
    std::vector<unsigned char> bytes = Pattern(n, 31);
    CXMLElement *e = top->AddChild("Picture");
    e->SetAttribute("n", static_cast<int>(n));
    e->SetBinaryAttribute("v", static_cast<int>(n), bytes.data());
    want.push_back(std::to_string(n) + " " + Hex(bytes));
  }
  std::string file = vqtest::ScratchPath("xml_binary.zrx");
  xmltest::WriteFile(file, xmltest::WriteText(doc));
  std::string script = std::string(VQ_TEST_DATA_DIR) + "/../foundation/xml_binary_decode.py";
  std::string out = file + ".out";
  ASSERT_EQ(std::system(("python3 '" + script + "' '" + file + "' >'" + out + "'").c_str()), 0);
  std::string got = xmltest::ReadFile(out);
  std::string expected;
  for (auto &line : want)
    expected += line + "\n";
  EXPECT_EQ(got, expected);
  std::remove(file.c_str());
  std::remove(out.c_str());
}
