// The catalog and cube lists of a data source (text and stream forms) and
// the logon dialog that comes before the stream form's connection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OpenFixture.h"
#include "kst32.h"

using driver_test::OpenClose;
using namespace vqole;

namespace {

std::string Slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A readable line per item of a list stream: "m3", "s:name", "u2", "f1".
std::vector<std::string> Items(const void *data) {
  std::vector<std::string> out;
  const auto *bytes = static_cast<const uint8_t *>(data);
  uint32_t length = bytes[6] | bytes[7] << 8 | bytes[8] << 16 | static_cast<uint32_t>(bytes[9]) << 24;
  KSTSTREAM s = nullptr;
  if (kstLoadStream(&s, data, length) != KST_OK) return {"malformed"};
  uint16_t kind = 0, version = 0;
  kstGetKind(s, &kind, &version);
  out.push_back("kind " + std::to_string(kind) + "." + std::to_string(version));
  KST_ITEM item;
  while (kstNextItem(s, &item) == KST_OK) {
    if (item.kind == KST_ITEM_MARK) out.push_back("m" + std::to_string(item.mark));
    else if (item.kind == KST_ITEM_STRING) out.push_back("s:" + std::string(item.data, item.length));
    else if (item.kind == KST_ITEM_UNSIGNED) out.push_back("u" + std::to_string(item.value));
    else if (item.kind == KST_ITEM_FLAG) out.push_back("f" + std::to_string(item.value));
    else out.push_back("?");
  }
  kstDestroyStream(s);
  return out;
}

// Two cube files in a folder of their own: the sample cube and a cube that
// needs a logon (user analyst, password "open sesame").
class CubeList : public OpenClose {
 protected:
  void SetUp() override {
    OpenClose::SetUp();
    cubes_ = dir_.File("cubes");
    std::filesystem::create_directory(cubes_);
    std::filesystem::copy_file(std::string(SAMPLE_CUBES) + "/sales.mdc", cubes_ + "/sales.mdc");
    std::filesystem::copy_file(std::string(TEST_CUBES) + "/guarded.mdc", cubes_ + "/guarded.mdc");
    setenv("ZRDS_CUBE_PATH", cubes_.c_str(), 1);
    // The authentication libraries are found where the build puts them.
    std::ofstream(dir_.File("registry.ini"))
        << "[HKEY_LOCAL_MACHINE\\Software\\Halvorn\\qrl1\\Authenticator\\RKT-98b]\npath=" << VQ_BIN << "\n";
    setenv("VQ_DESKGATE_ANSWERS", dir_.File("answers").c_str(), 1);
    setenv("VQ_DESKGATE_TITLES", dir_.File("titles").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VQ_DESKGATE_ANSWERS");
    unsetenv("VQ_DESKGATE_TITLES");
    OpenClose::TearDown();
  }
  void Answers(const std::string &lines) { std::ofstream(dir_.File("answers"), std::ios::binary) << lines; }
  std::string Titles() { return Slurp(dir_.File("titles")); }
  std::string Text(const char *server, uint16_t length = 1024) {
    std::vector<char> buffer(length + 1, '#');
    buffer[length] = '\0';
    status_ = zrdsplGetDBMSList(handle_, nullptr, "oc", server, buffer.data(), length);
    return buffer.data();
  }
  std::vector<std::string> Stream(const char *server) {
    void *data = nullptr;
    status_ = zrdsplGetDBMSListEx(handle_, nullptr, "oc", server, 0, &data);
    if (!data) return {};
    std::vector<std::string> items = Items(data);
    kstFreeData(data);
    return items;
  }

  std::string cubes_;
  ZRDS_STATUS status_ = 99;
};

TEST_F(CubeList, TextForms) {
  // The cubes of guarded cannot be read without its logon: its field stays alone.
  EXPECT_EQ(Text("localhost;MSOLAP"), "localhost;MSOLAP;CATALOG=guarded;CATALOG=sales;CUBE=Sales;");
  EXPECT_EQ(status_, ZRDS_OK);
  // Cut to the buffer, NUL within it.
  EXPECT_EQ(Text("localhost;MSOLAP", 20), "localhost;MSOLAP;CA");
  // A bare server: the providers, each followed by a tab.
  std::string providers = Text("localhost");
  EXPECT_EQ(status_, ZRDS_OK);
  EXPECT_NE(providers.find("MSOLAP\t"), std::string::npos) << providers;
  EXPECT_EQ(providers.back(), '\t');
  // Length 0: failure, the buffer untouched.
  char buffer[8] = "keepme";
  EXPECT_EQ(zrdsplGetDBMSList(handle_, nullptr, "oc", "localhost;MSOLAP", buffer, 0), ZRDS_FAILED);
  EXPECT_STREQ(buffer, "keepme");
  // A provider that cannot be reached fails.
  Text("localhost;NOSUCH");
  EXPECT_EQ(status_, ZRDS_FAILED);
}

TEST_F(CubeList, ProviderWithoutCatalogsGivesCubesDirectly) {
  RegisterProvider({"NOCAT", u"NOCAT.1", "cubes", DBSOURCETYPE_DATASOURCE_MDP, [](REFIID iid, void **object) {
                      return olapprov::CreateDataSource("catalogs=0", iid, object);
                    }});
  // The driver learns its providers when it is made.
  zrdsplFinal(handle_);
  handle_ = zrdsplInitial("oc");
  EXPECT_EQ(Text("localhost;NOCAT;CATALOG=sales"), "localhost;NOCAT;CATALOG=sales;CUBE=Sales;");
  EXPECT_EQ(status_, ZRDS_OK);
  Answers("0\tanyone\tanything\n");
  EXPECT_EQ(Stream("localhost;NOCAT;CATALOG=sales"),
            (std::vector<std::string>{"kind 10.1", "m3", "m2", "s:Sales", "u1", "f0", "m4"}));
  UnregisterProvider(u"NOCAT.1");
}

TEST_F(CubeList, StreamTree) {
  Answers("0\tanalyst\topen sesame\n");
  std::vector<std::string> items = Stream("localhost;MSOLAP");
  EXPECT_EQ(status_, ZRDS_OK);
  // guarded checks its users when it is the catalog connected to, so it
  // cannot be made current here and is left out of the stream.
  EXPECT_EQ(items, (std::vector<std::string>{"kind 10.1", "m3", "m2", "s:sales", "u2", "f1", "m3", "m2", "s:Sales", "u1",
                                             "f0", "m4", "m4"}));
  EXPECT_EQ(Titles(), "Login - Data Source Logon\n");
}

TEST_F(CubeList, LogonTries) {
  const char *guarded = "localhost;MSOLAP;CATALOG=guarded;CUBE=Guarded";
  struct Case {
    const char *answers;
    ZRDS_STATUS status;
    const char *titles;
    const char *why;  // in the explanation of a failure
  };
  const std::string login = "Login - Data Source Logon\n",
                    error = "Error - Data Source Logon Failed, Please Try Again\n";
  const char *cancelled = "The logon was cancelled: no connection was made", *refused = "not accepted";
  const Case cases[] = {
      {"-2\t\t\n", ZRDS_FAILED, "L", cancelled},
      {"1\tanalyst\topen sesame\n", ZRDS_FAILED, "L", cancelled},  // any other answer but 0 is none
      {"0\tanalyst\twrong\n0\tanalyst\tbad\n0\tanalyst\topen sesame\n", ZRDS_OK, "LEE", nullptr},  // third try
      {"0\tanalyst\twrong\n0\tanalyst\tbad\n0\tanalyst\tworse\n0\tanalyst\topen sesame\n", ZRDS_FAILED, "LEE",
       refused},
      // Given up after a refusal: the refusal says why.
      {"0\tanalyst\twrong\n-2\t\t\n", ZRDS_FAILED, "LE", refused},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answers);
    std::filesystem::remove(dir_.File("titles"));
    Answers(c.answers);
    driver_test::IdentityAtCreate() = "none yet";
    std::vector<std::string> items = Stream(guarded);
    EXPECT_EQ(status_, c.status);
    std::string want;
    for (const char *t = c.titles; *t; ++t) want += *t == 'L' ? login : error;
    EXPECT_EQ(Titles(), want);
    EXPECT_EQ(items.empty(), c.status != ZRDS_OK);
    if (c.why) {
      char text[1024] = {};
      zrdsplExplain(handle_, 0, text, sizeof text);
      EXPECT_NE(std::string(text).find(c.why), std::string::npos) << text;
    }
    if (std::string(c.answers).rfind("-2", 0) == 0) {
      EXPECT_EQ(driver_test::IdentityAtCreate(), "none yet");  // no connection tried
    }
  }
  // The password never reaches the trace log.
  EXPECT_EQ(Log().find("open sesame"), std::string::npos);
  EXPECT_EQ(Log().find("wrong"), std::string::npos);
}

TEST_F(CubeList, PromptOffTriesWithoutDialog) {
  dir_.WriteIni("[Vorquay Server - oc]\nLogfile=" + dir_.File("bw.log") + "\nPromptOn=1\n");
  Answers("0\tanalyst\topen sesame\n");
  int before = driver_test::DataSourcesMade();
  Stream("localhost;MSOLAP;CATALOG=guarded;CUBE=Guarded");
  EXPECT_EQ(status_, ZRDS_FAILED);  // empty user and password, three times
  EXPECT_EQ(driver_test::DataSourcesMade() - before, 3);
  EXPECT_EQ(Titles(), "");
  EXPECT_EQ(Slurp(dir_.File("answers")), "0\tanalyst\topen sesame\n");  // no dialog asked
  // The open catalog needs no logon: the first try connects.
  Stream("localhost;MSOLAP;CATALOG=sales");
  EXPECT_EQ(status_, ZRDS_OK);
}

}  // namespace
