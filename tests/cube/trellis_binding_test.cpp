/*
 * Binds a Trellis library from several prepared folders and checks the state flags, the
 * entry-point slots and the exact text printed on stdout. The steps run in the order Load,
 * CheckConfiguration, Initialise, and a start is refused until the check has succeeded. BindWith
 * runs them together through Bind under one registry setting, while other tests call the steps
 * singly to see the refusals. The last test drives CDynamicLibrary on its own.
 */
#include "TrellisBinding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "TestRegistry.h"
#include "progdir.h"

namespace {

using testing::HasSubstr;

std::string Variant(const char *name) {
  return vqwin::ProgramDirectory() + "/trellis-variants/" + name;
}

struct BindResult {
  bool bound, configured, initialised;
  std::string output;
};

// The caller passes the api in so that it can go on using the bound object afterwards. The capture
// ends in the return, because Google Test allows one stdout capture at a time and a test may call
// this in a loop.
BindResult BindWith(const std::string &registryLines, CTrellisAPI &api) {
  TestRegistry registry(registryLines);
  testing::internal::CaptureStdout();
  api.Bind();
  std::fflush(stdout);
  return {api.IsBound() != 0, api.IsConfigured() != 0, api.IsInitialised() != 0,
          testing::internal::GetCapturedStdout()};
}

TEST(TrellisBinding, CompleteLibrariesBindConfigureAndStart) {
  struct Case {
    const char *what;
    std::string registry;
    bool optionalPresent;
  };
  const Case cases[] = {
      {"configured folder", "path=" + Variant("full") + "\n", true},
      {"configured folder with a closing separator", "path=" + Variant("full") + "\\\n", true},
      {"folder relative to the program", "path=trellis-variants/full\n", true},
      {"no setting: the program directory", "", true},
      {"library without the optional entry point", "path=" + Variant("no-optional") + "\n", false},
  };
  for (const Case &c : cases) {
    CTrellisAPI api;
    BindResult r = BindWith(c.registry, api);
    EXPECT_TRUE(r.bound && r.configured && r.initialised) << c.what << "\n" << r.output;
    // Slots below SLOT_TS_SetTicketDatabaseSignon count as required, so this bound relies on the
    // optional slot coming after them in the enumeration.
    for (int slot = 0; slot < SLOT_TS_SetTicketDatabaseSignon; ++slot)
      EXPECT_NE(api.GetEntryPoint(static_cast<TrellisSlot>(slot)), nullptr) << c.what << slot;
    EXPECT_EQ(api.GetEntryPoint(SLOT_TS_SetTicketDatabaseSignon) != nullptr, c.optionalPresent)
        << c.what;
    // A missing optional entry point is reported but does not stop the binding; a complete library
    // prints nothing.
    EXPECT_EQ(r.output, c.optionalPresent
                            ? ""
                            : "GetProcAddress( \"TS_SetTicketDatabaseSignon\" ) failed.\n")
        << c.what;
    api.Terminate();
    EXPECT_FALSE(api.IsBound());
    EXPECT_EQ(api.GetEntryPoint(SLOT_TS_Init), nullptr);
    // Ended bindings have nothing left to start.
    EXPECT_EQ(api.Initialise(), TRELLIS_NOT_BOUND) << c.what;
  }
}

TEST(TrellisBinding, LibraryLackingARequiredEntryPointDoesNotBind) {
  CTrellisAPI api;
  // The registry stays alive for the whole test because CheckConfiguration tries the load again
  // and needs the same setting.
  TestRegistry registry("path=" + Variant("no-required") + "\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(api.Load(), -1);
  EXPECT_EQ(api.CheckConfiguration(), TRELLIS_NOT_BOUND);
  // After a failed check the answer is TRELLIS_NOT_CONFIGURED although nothing is bound; after
  // Terminate it is TRELLIS_NOT_BOUND.
  EXPECT_EQ(api.Initialise(), TRELLIS_NOT_CONFIGURED);
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_THAT(output, HasSubstr("GetProcAddress( \"TS_ValidateTicket2\" ) failed.\n"));
  EXPECT_FALSE(api.IsBound());
  EXPECT_FALSE(api.IsInitialised());
  // One missing required entry point leaves the whole table empty, including the slots whose names
  // the library does have.
  for (int slot = 0; slot < TS_SLOT_COUNT; ++slot)
    EXPECT_EQ(api.GetEntryPoint(static_cast<TrellisSlot>(slot)), nullptr) << slot;
}

// The program directory holds a complete library, but configuration names
// another folder: nothing is loaded from anywhere but that folder.
TEST(TrellisBinding, LibraryMissingFromTheConfiguredFolderIsNotLoaded) {
  // Serves as an existing folder without TrellisAPI.dll; BindWith sets up its own registry for the
  // setting under test.
  TestRegistry emptyFolder("");
  const std::string empty = emptyFolder.Dir().string();
  for (const std::string &setting : {empty, empty + "\\"}) {
    CTrellisAPI api;
    BindResult r = BindWith("path=" + setting + "\n", api);
    EXPECT_FALSE(r.bound || r.configured || r.initialised) << setting;
    // One failed load for Load, one for the configuration check's retry.
    const std::string message = "LoadLibrary( \"" + empty + "\\TrellisAPI.dll\" ) failed.\n";
    // The message is built without the second setting's closing backslash, so both spellings must
    // come out with a single separator.
    EXPECT_EQ(r.output, message + message) << setting;
  }
}

// A folder setting too long to read is still a setting: the complete
// library of the program directory is not taken in its place.
TEST(TrellisBinding, UnreadableFolderSettingLoadsNothing) {
  CTrellisAPI api;
  BindResult r = BindWith("path=/" + std::string(300, 'd') + "\n", api);
  EXPECT_FALSE(r.bound || r.configured || r.initialised) << r.output;
  EXPECT_EQ(api.GetEntryPoint(SLOT_TS_Init), nullptr);
  // No message means that no load failed, unlike a readable folder without the library, which
  // gives two failure lines.
  EXPECT_EQ(r.output, "");
}

TEST(TrellisBinding, StartNeedsASuccessfulConfigurationCheck) {
  TestRegistry registry("path=" + Variant("full") + "\n");
  CTrellisAPI api;
  ASSERT_EQ(api.Load(), 0);
  // A loaded library is not enough, but the refusal is not final: the same object starts once the
  // check has passed.
  EXPECT_EQ(api.Initialise(), TRELLIS_NOT_CONFIGURED);
  EXPECT_FALSE(api.IsInitialised());
  ASSERT_EQ(api.CheckConfiguration(), 0);
  EXPECT_EQ(api.Initialise(), 0);
  EXPECT_TRUE(api.IsInitialised());
}

TEST(TrellisBinding, LibraryPathHasOneSeparator) {
  EXPECT_STREQ(TrellisLibraryPath("/opt/vq"), "/opt/vq\\TrellisAPI.dll");
  EXPECT_STREQ(TrellisLibraryPath("C:\\vq\\"), "C:\\vq\\TrellisAPI.dll");
  EXPECT_STREQ(TrellisLibraryPath("/opt/vq/"), "/opt/vq/TrellisAPI.dll");
}

TEST(DynamicLibrary, ProgramModuleAndRefusals) {
  CDynamicLibrary library(1);
  EXPECT_EQ(library.GetProc("TS_Init"), nullptr);  // no module yet
  // A null name gives the module of the running program, so lookups can be tried without a library
  // file.
  ASSERT_TRUE(library.Load(nullptr));
  EXPECT_NE(library.GetModule(), nullptr);
  EXPECT_EQ(library.GetProc(""), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(library.GetProc("NoSuchEntryPoint"), nullptr);
  EXPECT_FALSE(library.Load("/nonexistent/Nothing.dll"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "GetProcAddress( \"NoSuchEntryPoint\" ) failed.\n"
            "LoadLibrary( \"/nonexistent/Nothing.dll\" ) failed.\n");
  library.Free();
  EXPECT_EQ(library.GetModule(), nullptr);
}

}  // namespace
