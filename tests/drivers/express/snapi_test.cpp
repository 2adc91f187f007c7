// The SNAPI stand-in as the driver's command execution reads it: task,
// circuits, responses with outcome and printed output, and handle release.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "snapi.h"

namespace {

// The task is shared by the whole process, so TearDown ends it even when a test stops early, and
// the next test starts without one.
class Snapi : public ::testing::Test {
 protected:
  void TearDown() override { SnTaskDestroy(); }
  // The output must fit into 256 bytes with its NUL; a longer one would fail the check.
  std::string Log(SnHandle response) {
    char buffer[256];
    EXPECT_EQ(SnResponseLog(response, buffer, sizeof buffer), SNAPI_OK);
    return buffer;
  }
};

TEST_F(Snapi, CircuitsNeedARunningTask) {
  // No task has been started yet, so no circuit is given and the handle is 0.
  EXPECT_EQ(SnOpen(nullptr, 0, nullptr, 0), 0);
  ASSERT_NE(SnTaskInit("Halvorn Vorquay", nullptr, 0, 0, 0), 0);
  SnHandle server = SnOpen(nullptr, 0, nullptr, 0);
  EXPECT_NE(server, 0);
  EXPECT_EQ(SnOpen("no-such-host:1", 0, nullptr, 0), 0);
  EXPECT_EQ(SnOpen(nullptr, 0, nullptr, 6), 0);  // authentication levels are 0 to 5
  EXPECT_EQ(SnClose(server), SNAPI_OK);
  EXPECT_EQ(SnClose(server), SNAPI_INVALID);
}

TEST_F(Snapi, ResponsesCarryOutcomeAndPrintedOutput) {
  ASSERT_NE(SnTaskInit("t", nullptr, 0, 0, 0), 0);
  SnHandle server = SnOpen(nullptr, 0, nullptr, 0);
  // Semicolons and newlines both separate commands, but not inside quotes, and a doubled quote
  // stands for one. The three commands give three lines.
  SnHandle ok = SnServerExecute(server, "show 'Hello'; SHOW 'It''s'\nshow 'a;b'");
  ASSERT_NE(ok, 0);
  EXPECT_EQ(SnResponseOutcome(ok), SNAPI_OUTCOME_OK);
  EXPECT_EQ(Log(ok), "Hello\nIt's\na;b\n");
  char small[4];
  EXPECT_EQ(SnResponseLog(ok, small, sizeof small), SNAPI_TOOSMALL);
  EXPECT_EQ(SnResponseNumData(ok), 0);
  EXPECT_EQ(SnResponseData(ok, 1), 0);

  // The second command fails: output printed before it is kept, the error is added, and the third
  // command does not run.
  SnHandle bad = SnServerExecute(server, "show 'x'\nfrobnicate all\nshow 'never'");
  EXPECT_EQ(SnResponseOutcome(bad), SNAPI_OUTCOME_NONFATAL);
  EXPECT_EQ(Log(bad), "x\nERROR: frobnicate is not a recognized command.\n");

  EXPECT_EQ(SnFree(ok), SNAPI_OK);
  // A handle is good for one SnFree; after that, calls on it are answered with an error value.
  EXPECT_EQ(SnFree(ok), SNAPI_INVALID);
  EXPECT_EQ(SnResponseOutcome(ok), -1);
  EXPECT_EQ(SnFree(server), SNAPI_INVALID);  // circuits are closed, not freed
  EXPECT_EQ(SnServerExecute(0, "show 'x'"), 0);
  EXPECT_EQ(SnFree(bad), SNAPI_OK);
}

TEST_F(Snapi, DataCallsOnUnknownBlocksAnswerInvalid) {
  char buffer[8];
  // No task is started in this test and 77 was not handed out by any call.
  EXPECT_EQ(SnDataNext(77, 0), SNAPI_FAILURE);
  EXPECT_EQ(SnDataNumEdges(77), 0);
  EXPECT_EQ(SnDataFieldHasValue(77, 1), 0);
  EXPECT_EQ(SnDataFieldString(77, 1, buffer, sizeof buffer), SNAPI_INVALID);
  EXPECT_EQ(SnDataEdgeValue(77, 1, buffer, sizeof buffer), SNAPI_INVALID);
}


// A remote binding the library lists reaches the same cube files as the
// local server.
TEST(SnapiLibrary, RemoteBindingsServeTheSameCubes) {
  // Loaded at run time with RTLD_LOCAL, so its symbols are not offered to libraries loaded later;
  // the functions used are therefore fetched one by one with dlsym.
  void *lib = dlopen((std::string(XP_SNAPI_DIR) + "/servers/libxwsnlr32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto init = reinterpret_cast<decltype(&SnTaskInit)>(dlsym(lib, "SnTaskInit"));
  auto destroy = reinterpret_cast<decltype(&SnTaskDestroy)>(dlsym(lib, "SnTaskDestroy"));
  auto open = reinterpret_cast<decltype(&SnOpen)>(dlsym(lib, "SnOpen"));
  auto execute = reinterpret_cast<decltype(&SnServerExecute)>(dlsym(lib, "SnServerExecute"));
  auto outcome = reinterpret_cast<decltype(&SnResponseOutcome)>(dlsym(lib, "SnResponseOutcome"));
  auto numData = reinterpret_cast<decltype(&SnResponseNumData)>(dlsym(lib, "SnResponseNumData"));
  ASSERT_NE(init("t", nullptr, 0, 0, 0), 0);
  // The cast gives both entries the type const char *, without which the list has no common type.
  // A null binding means the local server.
  for (const char *binding : {"olaphost:2000", static_cast<const char *>(nullptr)}) {
    SnHandle server = open(binding, 0, nullptr, 0);
    ASSERT_NE(server, 0) << (binding ? binding : "local");
    SnHandle r = execute(server, "database attach sales first ro; FETCH TOTAL(QUANTITY CHANNEL) USING <CHANNEL>");
    EXPECT_EQ(outcome(r), SNAPI_OUTCOME_OK);
    // Two commands are sent in one string, but only the FETCH yields a data block.
    EXPECT_EQ(numData(r), 1);
  }
  // The task must end while the library is still loaded. This test does not use the fixture, so it
  // has to do this itself.
  destroy();
  dlclose(lib);
}

}  // namespace
