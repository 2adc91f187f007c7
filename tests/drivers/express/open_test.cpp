// Opening and closing databases through the entry points: open names,
// server entries, circuits shared per client, attach and detach, the local
// server's start and stop, remote bindings, and the safe forms of names and
// passwords in commands and in the log.
#include <algorithm>

#include "xpopen.h"

namespace xp::testing {
namespace {

using Connections = OpenFixture;

// An open name has three fields split by semicolons: DBMS, server, database. The cases in
// OpenNamesAndArguments break one field at a time against this form.
constexpr char kSales[] = "Express;Personal Express (local);sales";

// Counts of commands run on through the whole test, so each expectation is a running total: one
// attach after three opens, still one after the closes, two after the reopening at the end.
TEST_F(Connections, ConnectionsShareCircuitsPerClientAndAttachOnce) {
  Start();
  const uint16_t a = Open(kSales, 7);
  ASSERT_NE(a, 0) << Explain() << Log();
  EXPECT_NE(LocalWindow(), nullptr) << "the driver started the local server";
  const uint16_t b = Open(kSales, 7);
  ASSERT_NE(b, 0) << Explain();
  EXPECT_EQ(snapi::test::OpenCircuits(), 1u) << "one client, one circuit";
  const uint16_t c = Open(kSales, 8);
  ASSERT_NE(c, 0) << Explain();
  EXPECT_EQ(snapi::test::OpenCircuits(), 2u) << "a second client id gets its own circuit";
  EXPECT_EQ(CountCommands("database attach sales first ro"), 1u) << "only the first connection attaches";
  EXPECT_EQ(CountCommands("oknullstatus"), 1u) << "the model is loaded once";
  EXPECT_NE(Log().find("\t\tOpenCircuit: open a shared circuit\n"), std::string::npos);

  // The order of closing matters. Connection b still uses the circuit of client 7 after a goes,
  // while c was alone on the circuit of client 8, so the count falls from 2 to 1. Detach and exit
  // must wait for b.
  EXPECT_EQ(zrdsxpClose(handle_, a), 0) << Explain();
  EXPECT_EQ(zrdsxpClose(handle_, c), 0) << Explain();
  EXPECT_EQ(CountCommands("database detach"), 0u) << "connections remain";
  EXPECT_EQ(snapi::test::OpenCircuits(), 1u);
  EXPECT_EQ(zrdsxpClose(handle_, b), 0) << Explain();
  EXPECT_EQ(CountCommands("database detach sales"), 1u);
  // The detach has to precede the exit, since a stopped server can take no more commands; exit is
  // therefore the last command recorded.
  EXPECT_EQ(Commands().back(), "exit") << "the local server this driver started is stopped";
  EXPECT_EQ(LocalWindow(), nullptr);
  EXPECT_EQ(snapi::test::OpenCircuits(), 0u);
  EXPECT_EQ(Block()->hiddenWindow, nullptr) << "the window goes with the last circuit";
  EXPECT_EQ(zrdsxpClose(handle_, b), 3) << "closed connections are gone";

  // The entry was emptied: the next open attaches and loads again.
  const uint16_t d = Open(kSales, 7);
  ASSERT_NE(d, 0) << Explain();
  EXPECT_GT(d, c) << "numbers keep counting";
  EXPECT_EQ(CountCommands("database attach sales"), 2u);
  EXPECT_EQ(CountCommands("oknullstatus"), 2u);
}

// Started ahead of the open, the server does not belong to the driver. Closing the last connection
// must then send no exit and leave the same window in place.
TEST_F(Connections, ServerRunningBeforeIsLeftRunning) {
  Start();
  ASSERT_EQ(StartTestLocalServer("", 0), 33u);
  HWND running = LocalWindow();
  const uint16_t a = Open(kSales);
  ASSERT_NE(a, 0) << Explain();
  EXPECT_EQ(zrdsxpClose(handle_, a), 0);
  EXPECT_EQ(std::count(Commands().begin(), Commands().end(), "exit"), 0);
  EXPECT_EQ(LocalWindow(), running);
}

TEST_F(Connections, FailedLocalStartGives913WithTheCode) {
  Start("PCXWIN=" + (dir_ / "nowhere").string());
  WinRegisterProgram("pcxwin.exe", nullptr);  // no such program anywhere
  EXPECT_EQ(Open(kSales), 0);
  EXPECT_EQ(Error(), 913);
  // WinExec reports failure as a value below 32, and 2 means file not found. The same value must
  // reach both the error record and the text of Explain.
  EXPECT_EQ(Block()->error.snResult, 2u);
  const std::string log = Log();
  EXPECT_NE(log.find("\t\tStartLocalServer: couldn't WinExec(\"" + (dir_ / "nowhere").string() + "\")\n"),
            std::string::npos)
      << log;
  EXPECT_NE(Explain().find("return code = 2"), std::string::npos);
  // A start that fails leaves nothing to clean up: no task and no listed connection. A failed
  // attach differs, as OpenNamesAndArguments shows, because its connection stays listed.
  EXPECT_FALSE(Block()->taskStarted) << "a failed connect ends the task";
  EXPECT_EQ(Block()->firstConnection, nullptr);
}

TEST_F(Connections, OpenNamesAndArguments) {
  Start();
  struct Case {
    const char *name;
    uint32_t client;
    uint16_t error;
  } cases[] = {
      {"Oracle;srv;x", 7, 917},           // not an Express open name
      {"Express", 7, 917},                // no server
      {kSales, 0, 912},                   // no client id
      {"Express;(local);bad\nname", 7, 917},  // control characters never reach a command
  };
  // Refused names must fail before a circuit or server is used. The check after the loop covers
  // all the cases together, as no commands are cleared between them.
  for (const Case &c : cases) {
    EXPECT_EQ(Open(c.name, c.client), 0) << c.name;
    EXPECT_EQ(Error(), c.error) << c.name;
  }
  EXPECT_TRUE(Commands().empty()) << "nothing was sent";
  EXPECT_EQ(zrdsxpOpen(nullptr, nullptr, 7, kSales, nullptr, nullptr, nullptr, nullptr, 0, 0, 0), 0);

  // "(local)" in any DBMS case reaches the local server; the database does
  // not exist, which the attach reports.
  EXPECT_EQ(Open("express;(local);x"), 0);
  EXPECT_EQ(Error(), 927) << Explain();
  // The assertion guards the next line, as back() on an empty vector is undefined.
  ASSERT_FALSE(snapi::test::TestHooks().opened.empty());
  EXPECT_EQ(snapi::test::TestHooks().opened.back(), "") << "a local circuit has no binding";
  EXPECT_EQ(CountCommands("database attach x first ro "), 1u);
  ASSERT_NE(Block()->firstConnection, nullptr) << "listed until its client is terminated";
  EXPECT_EQ(Block()->firstConnection->circuit, nullptr);
  EXPECT_EQ(snapi::test::OpenCircuits(), 0u);
  // The open returned 0, so there is no connection number to pass to zrdsxpClose. Terminating the
  // client is what removes the entry left by the failed attach.
  EXPECT_EQ(zrdsxpTerminateClient(handle_, 7), 0);
  EXPECT_EQ(Block()->firstConnection, nullptr);
}

TEST_F(Connections, RemoteServerBindingIsNoDomain) {
  Start("AuthenticationLevel=0");
  snapi::test::TestHooks().servers = std::vector<std::string>{"host:42"};
  const uint16_t a = Open("Express;SERVER|host:42;sales", 7, nullptr, "ann", "pw");
  ASSERT_NE(a, 0) << Explain() << Log();
  const auto &hooks = snapi::test::TestHooks();
  EXPECT_EQ(hooks.hostDomains, std::vector<std::string>{""}) << "host identity only, without a domain";
  // The reference is const, so count() is used; operator[] would not compile here.
  EXPECT_EQ(hooks.calls.count("SnStartServer"), 0u) << "a SERVER binding runs already";
  EXPECT_EQ(hooks.opened, std::vector<std::string>{"host:42"});
  EXPECT_EQ(LocalWindow(), nullptr) << "nothing local was started";
  EXPECT_EQ(zrdsxpClose(handle_, a), 0);
  EXPECT_EQ(std::count(Commands().begin(), Commands().end(), "exit"), 0);
}

TEST_F(Connections, DomainComesFromTheUserWithAuthentication) {
  Start("AuthenticationLevel=Connect");
  snapi::test::TestHooks().servers = std::vector<std::string>{"host:42"};
  ASSERT_NE(Open("Express;SERVER|host:42;sales", 7, nullptr, "corp\\ann", "pw"), 0) << Explain();
  // The domain is the part of the user before the backslash: corp\ann gives corp. The plain user
  // ann in the test above gives an empty domain.
  EXPECT_EQ(snapi::test::TestHooks().hostDomains, std::vector<std::string>{"corp"});
  // Indexing the map adds a missing key with the value 0, so this also holds when the call was
  // never counted.
  EXPECT_EQ(snapi::test::TestHooks().calls["SnSetDomainIdentity"], 0) << "counted only by the host call here";
}

// Without the SERVER| prefix the name is no running binding, so the driver goes through
// SnStartServer, which fails here with an empty server list and gives 910.
TEST_F(Connections, UnknownRemoteServerFailsTheStart) {
  Start();
  snapi::test::TestHooks().servers = std::vector<std::string>{};
  EXPECT_EQ(Open("Express;nohost;sales"), 0);
  EXPECT_EQ(Error(), 910) << Explain();
  EXPECT_NE(Log().find("\t\t*E* SnStartServer failed\n"), std::string::npos);
}

// A database name and a password that are not plain words travel quoted;
// the password never reaches the log or the error record.
TEST_F(Connections, HostileNamesTravelQuoted) {
  // The name holds a quote, a blank and a colon. In a command it is wrapped in quotes and its own
  // quote doubled, so it's a:b becomes 'it''s a:b' in attach, objlist and detach alike.
  fs::copy_file(dir_ / "cubes" / "days.mdc", dir_ / "cubes" / "it's a:b.mdc");
  Start();
  const uint16_t a = Open("Express;Personal Express (local);it's a:b");
  ASSERT_NE(a, 0) << Explain() << Log();
  EXPECT_EQ(CountCommands("database attach 'it''s a:b' first ro"), 1u);
  EXPECT_EQ(CountCommands("fetch inlist(objlist('it''s a:b') 'HALVORN.VORQUAY')"), 1u);
  char member[64] = "";
  EXPECT_EQ(zrdsxpGetText(handle_, a, 3, 0, member, sizeof member - 1), 0);
  EXPECT_EQ(zrdsxpClose(handle_, a), 0);
  // The last command is the exit for the local server the driver started, so the detach is the one
  // before it.
  EXPECT_EQ(Commands()[Commands().size() - 2], "database detach 'it''s a:b'");

  // The guarded cube needs a password with a blank and a quote in it.
  const uint16_t b = Open("Express;Personal Express (local);guarded", 7, "it's secret");
  EXPECT_EQ(b, 0) << "the attach runs, and the cube has too few dimensions";
  EXPECT_EQ(CountCommands("database attach guarded first ro 'it''s secret'"), 1u);
  const std::string log = Log();
  EXPECT_NE(log.find("DoCommand: database attach guarded first ro ******"), std::string::npos) << log;
  // Searching for the word alone catches the password both as given and with its quote doubled.
  EXPECT_EQ(log.find("secret"), std::string::npos);
  // A null command is replaced by an empty text, because building a std::string from null is
  // undefined.
  EXPECT_EQ(std::string(Block()->error.command != nullptr ? Block()->error.command : "").find("secret"),
            std::string::npos);
}

TEST_F(Connections, TerminateClientAndFinalCloseEveryConnection) {
  Start();
  ASSERT_NE(Open(kSales, 7), 0) << Explain();
  ASSERT_NE(Open(kSales, 7), 0);
  const uint16_t other = Open(kSales, 9);
  ASSERT_NE(other, 0);
  // Both connections of client 7 go in one call. The one of client 9 still needs the database, so
  // the detach comes later, when zrdsxpFinal closes it.
  EXPECT_EQ(zrdsxpTerminateClient(handle_, 7), 0) << Explain() << Log();
  ASSERT_NE(Block()->firstConnection, nullptr);
  EXPECT_EQ(Block()->firstConnection->number, other);
  EXPECT_EQ(Block()->firstConnection->next, nullptr);
  EXPECT_EQ(CountCommands("database detach"), 0u);
  EXPECT_EQ(zrdsxpFinal(handle_), 0) << Log();
  // The handle is finished after zrdsxpFinal, and clearing it keeps later code from passing it on
  // again.
  handle_ = nullptr;
  EXPECT_EQ(CountCommands("database detach sales"), 1u);
  EXPECT_EQ(LocalWindow(), nullptr);
}

}  // namespace
}  // namespace xp::testing
