// Opening cubes: the open request, the open information, cube paths and
// logons.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "ZrdsFixture.h"

namespace zrdstest {
namespace {

using Opening = ZrdsTest;

// The first byte is the most significant, so 0, 0, 0, 9 gives 9. The first byte is widened before
// its shift because a value of 128 or more shifted by 24 would not fit a signed int; the smaller
// shifts do fit.
uint32_t BigEndian32(const BYTE *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Reads the settings of an option block: name and value text of each.
std::vector<std::pair<std::string, std::string>> ReadOptionBlock(const BYTE *b) {
  std::vector<std::pair<std::string, std::string>> settings;
  // The length covers the whole block including its own four bytes, so the closing byte stands at
  // length - 1 and the settings fill positions 8 to length - 2.
  uint32_t length = BigEndian32(b);
  EXPECT_EQ(b[4], 200);
  EXPECT_EQ(b[5], 2);
  EXPECT_EQ(b[6], 210);
  EXPECT_EQ(b[7], 1);
  EXPECT_EQ(b[length - 1], 201);
  size_t pos = 8;
  // Reads one text at the current position: the byte 204, a count byte, then that many characters
  // without a terminator. It moves on by 2 plus the count, so an empty text still takes two bytes.
  auto text = [&] {
    EXPECT_EQ(b[pos], 204);
    size_t n = b[pos + 1];
    std::string s(reinterpret_cast<const char *>(b + pos + 2), n);
    pos += 2 + n;
    return s;
  };
  while (pos < length - 1) {
    // The byte 3 stands between settings, so it is expected from the second one on. The increments
    // inside EXPECT_EQ do the reading; googletest evaluates each argument once, and a mismatch is
    // recorded without stopping the walk.
    if (!settings.empty()) {
      EXPECT_EQ(b[pos++], 3);
    }
    EXPECT_EQ(b[pos++], 1);
    std::string name = text();
    EXPECT_EQ(b[pos++], 2);
    // A value is either a text or the byte 210 followed by a single number byte, which is turned
    // into decimal digits so that both kinds fit one list.
    std::string value = b[pos] == 210 ? std::to_string(b[pos + 1]) : text();
    // For a number the position still stands on 210 and moves over both bytes now. A text has
    // already moved it, to the separator 3 or the closing 201, so nothing is skipped twice.
    if (b[pos] == 210) pos += 2;
    settings.emplace_back(name, value);
  }
  // The walk must end exactly on the closing byte; any other position means a count did not match
  // the bytes behind it.
  EXPECT_EQ(pos, length - 1);
  return settings;
}

TEST_F(Opening, OpenInfoDescribesTheCube) {
  WORD cube = OpenSales();
  ZRDS_INFO info;
  // The filler makes bytes the call leaves unwritten visible: the reserved field below is 0 only
  // if the call cleared it.
  std::memset(&info, 0xCC, sizeof info);
  ZRDS_OPEN_RESULT r{};
  ASSERT_EQ(zrdsGetOpenInfo(cube, 0, &info, &r), 0);
  EXPECT_STREQ(info.cubeTitle, "Sales 2024-2025");
  EXPECT_NE(std::string(info.databaseName).find("sales.mdc"), std::string::npos);
  const ZRDS_DATABASE_HEADER &h = info.header;
  EXPECT_EQ(h.marker, 1u);
  EXPECT_EQ(h.markerSize, 32);
  EXPECT_EQ(h.flags & 2u, 2u);
  EXPECT_EQ(h.dimensionCount, 5);
  EXPECT_EQ(h.levelCount, 12);
  EXPECT_EQ(h.measureCount, 5);
  EXPECT_EQ(h.categoryCount, 103u);
  // Ties the header to the dimension list: the measures dimension is the fifth entry, at index 4.
  EXPECT_EQ(h.measuresDimensionId, r.dimensions[4].id);
  EXPECT_EQ(info.reserved[0], 0);

  // The two arrays run in parallel, so the root category at an index belongs to the dimension at
  // the same index.
  for (int i = 0; i < h.dimensionCount; ++i) {
    EXPECT_EQ(r.rootCategories[i].id, r.dimensions[i].rootCategoryId);
    EXPECT_EQ(r.rootCategories[i].dimensionId, r.dimensions[i].id);
    EXPECT_EQ(r.rootCategories[i].levelId, 0u);
  }
  EXPECT_EQ(Name(cube, r.levels[0].id), "Year");
  EXPECT_EQ(Name(cube, r.measures[3].id), "Margin");
  ASSERT_EQ(r.currencyCount, 3);
  EXPECT_STREQ(r.currencies[1].code, "EUR");
  EXPECT_EQ(r.currencies[1].id, 901u);
  EXPECT_EQ(r.currencies[1].flags & 1, 1);
  EXPECT_STREQ(r.currencies[1].country, "Euro area");
  // Pins the distance from one currency record to the next at 272 bytes, so a changed field or
  // padding in the structure shows up here.
  EXPECT_EQ(reinterpret_cast<const BYTE *>(&r.currencies[1]) - reinterpret_cast<const BYTE *>(&r.currencies[0]), 272);
  ASSERT_NE(r.status, nullptr);
  EXPECT_EQ(r.status->status, ZRDS_CUBE_READY);
  EXPECT_NE(r.status->fileTime, 0u);

  ASSERT_NE(r.optionBlock, nullptr);
  using Setting = std::pair<std::string, std::string>;
  // Number values come back as digits, which keeps the number 0 of DrillThruAllowed apart from the
  // empty texts behind it. The order of the settings is checked too.
  EXPECT_EQ(ReadOptionBlock(r.optionBlock),
            (std::vector<Setting>{{"SaveasMDC", "1"}, {"DrillThruAllowed", "0"}, {"DrillThruMachineName", ""},
                                  {"AuthenticatorConfigName", ""}}));

  ZRDS_CUBE_STATUS st{};
  // The status asked for directly must equal the one in the open result byte for byte. The
  // comparison has to come before the release below, since it reads through a pointer of that
  // result.
  ASSERT_EQ(zrdsGetStatus(cube, &st), 0);
  EXPECT_EQ(std::memcmp(&st, r.status, sizeof st), 0);

  // Releasing clears the caller's pointers, so a second release finds no object and is refused
  // with its own code. An object type the call does not know is an argument error instead.
  ASSERT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_OPEN_RESULT, &r), 0);
  EXPECT_EQ(r.dimensions, nullptr);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_OPEN_RESULT, &r), ZRDS_E_UNKNOWN_OBJECT);
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube, 9, &r), ZRDS_E_ARGUMENT);
}

// Two calls on one cube give two separate results, and the cube keeps track of both until they are
// released or it is closed.
TEST_F(Opening, OpenInfoLeftUnreleasedGoesWithTheCube) {
  WORD cube = OpenSales();
  ZRDS_INFO info{};
  ZRDS_OPEN_RESULT first{}, second{};
  ASSERT_EQ(zrdsGetOpenInfo(cube, 0, &info, &first), 0);
  ASSERT_EQ(zrdsGetOpenInfo(cube, 0, &info, &second), 0);
  EXPECT_NE(first.dimensions, second.dimensions);
  ASSERT_EQ(zrdsClose(cube), 0);
  // The cube took both blocks with it (no leak under the sanitizer build);
  // releasing afterwards is refused, not a double free.
  EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_OPEN_RESULT, &first), ZRDS_E_BAD_HANDLE);
}

TEST_F(Opening, MalformedRequestsAreRefused) {
  // Takes over the stream and destroys it, so the caller can create the next one in the same
  // variable. A failed open has no cube handle, which is why its error is read under handle 0.
  auto refused = [&](KSTSTREAM s) {
    WORD cube = zrdsOpenEx2(client_, s, nullptr);
    kstDestroyStream(s);
    EXPECT_EQ(cube, 0);
    return zrdsGetError(0);
  };
  KSTSTREAM s = nullptr;
  kstCreateStream(&s, 5, 1);  // not an open request
  kstWriteMark(s, 10);
  kstWriteString(s, "sales");
  kstCloseStream(s);
  EXPECT_EQ(refused(s), ZRDS_E_BAD_REQUEST);

  kstCreateStream(&s, 7, 1);  // connection string not first
  kstWriteMark(s, 34);
  kstWriteString(s, "x");
  kstCloseStream(s);
  EXPECT_EQ(refused(s), ZRDS_E_BAD_REQUEST);

  kstCreateStream(&s, 7, 1);  // a logon mark without its password
  kstWriteMark(s, 10);
  kstWriteString(s, "sales");
  // Mark 21 needs a user and a safe string behind it; here the stream ends after the user.
  kstWriteMark(s, 21);
  kstWriteString(s, "user");
  kstCloseStream(s);
  EXPECT_EQ(refused(s), ZRDS_E_BAD_REQUEST);

  kstCreateStream(&s, 7, 1);  // still being written
  kstWriteMark(s, 10);
  kstWriteString(s, "sales");
  EXPECT_EQ(refused(s), ZRDS_E_BAD_REQUEST);

  // A missing stream is reported with the same code as a malformed one.
  EXPECT_EQ(zrdsOpenEx2(client_, nullptr, nullptr), 0);
  EXPECT_EQ(zrdsGetError(0), ZRDS_E_BAD_REQUEST);
}

// Sends marks of different shapes in one request: 75 stands alone, 22, 30, 32 and 34 carry one
// text, and 31 carries a user and a safe string. A mark read with the wrong shape would throw the
// reader off for the rest. Mark 34 is fine here because the connection string comes first; the
// test above shows it refused in front.
TEST_F(Opening, EveryLogonMarkOfTheSessionIsRead) {
  KSTSTREAM s = nullptr;
  kstCreateStream(&s, 7, 1);
  kstWriteMark(s, 10);
  kstWriteString(s, "sales");
  kstWriteMark(s, 22);
  kstWriteString(s, "slot1");
  kstWriteMark(s, 75);
  for (uint16_t mark : {30, 32, 34}) {
    kstWriteMark(s, mark);
    kstWriteString(s, "value");
  }
  kstWriteMark(s, 31);
  kstWriteString(s, "u");
  kstWriteSafeString(s, "p");
  kstCloseStream(s);
  WORD cube = zrdsOpenEx2(client_, s, nullptr);
  kstDestroyStream(s);
  EXPECT_NE(cube, 0) << Explain(0);
  opened_.push_back(cube);
}

TEST_F(Opening, CubeNamesAndPaths) {
  TempSearchPath search;
  ASSERT_EQ(::symlink("/etc", (search.Dir() + "/escape").c_str()), 0);
  // The link is made before its target exists, which symlink allows. The copy on the next line
  // puts a real cube there, so the refusals below are due to its place outside the search
  // directory and not to a missing or damaged file.
  ASSERT_EQ(::symlink((search.Root() + "/outside.mdc").c_str(), (search.Dir() + "/linked.mdc").c_str()), 0);
  std::filesystem::copy_file(search.Dir() + "/sales.mdc", search.Root() + "/outside.mdc");
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the first open.
  std::ofstream(search.Dir() + "/broken.mdc") << "this is not a cube";
  // Names work with or without the extension, in any case shown and with either slash. Dots are
  // accepted while the result stays in the search directory: "sub/../sales.mdc" does,
  // "sub/../../outside.mdc" does not. In the remote form the cube may stand in the third or the
  // fourth field. Drive and server paths are refused although a sales.mdc exists here, and a link
  // is judged by where it leads.
  struct Case {
    std::string connection;
    WORD error;
  } cases[] = {
      {"sales", 0},
      {"sales.mdc", 0},
      {"SALES", 0},
      {search.Dir() + "/sales.mdc", 0},
      {search.Dir() + "/sub/../sales.mdc", 0},
      {"sub\\Regional.mdc", 0},
      {"sub/regional", 0},
      {"ZRDSRemote;server;sales;30", 0},
      {"zrdsremote;server;;sales", 0},
      {"nosuchcube", ZRDS_E_CUBE_NOT_FOUND},
      {"ZRDSRemote;server", ZRDS_E_CUBE_NOT_FOUND},
      {"", ZRDS_E_CUBE_NOT_FOUND},
      {search.Root() + "/outside.mdc", ZRDS_E_PATH_REFUSED},
      {"../outside.mdc", ZRDS_E_PATH_REFUSED},
      {"..\\outside.mdc", ZRDS_E_PATH_REFUSED},
      {"sub/../../outside.mdc", ZRDS_E_PATH_REFUSED},
      {"linked.mdc", ZRDS_E_PATH_REFUSED},
      {"escape/passwd", ZRDS_E_PATH_REFUSED},
      {"/etc/passwd", ZRDS_E_PATH_REFUSED},
      {"C:\\cubes\\sales.mdc", ZRDS_E_PATH_REFUSED},
      {"\\\\server\\share\\sales.mdc", ZRDS_E_PATH_REFUSED},
      {"broken", ZRDS_E_CUBE_UNREADABLE},
  };
  for (const Case &c : cases) {
    // Starts with a value no case expects, so an open that leaves the error unset fails the
    // comparison even where 0 is due.
    WORD error = 0xFFFF;
    WORD cube = Open(c.connection, {}, &error);
    EXPECT_EQ(error, c.error) << c.connection << ": " << Explain(0);
    EXPECT_EQ(cube != 0, c.error == 0) << c.connection;
  }
  // Opens once more because the last failure of the loop was the broken file, and the explanation
  // wanted here is that of a refused path.
  Open("/etc/passwd");
  EXPECT_NE(Explain(0).find("outside the cube search path"), std::string::npos);
}

// Reads title and description by name, without a cube handle. The same path rules hold as for an
// open, and both buffers are required.
TEST_F(Opening, HeaderWithoutOpening) {
  char title[256], description[256];
  ASSERT_EQ(zrdsGetHeader("sales", title, description), 0);
  EXPECT_STREQ(title, "Sales 2024-2025");
  // Searching backwards from position 0 can match at the very start only, so this tests for a
  // prefix.
  EXPECT_EQ(std::string(description).rfind("Sample sales cube", 0), 0u);
  EXPECT_EQ(zrdsGetHeader("/etc/passwd", title, description), ZRDS_E_PATH_REFUSED);
  EXPECT_EQ(zrdsGetHeader("sales", title, nullptr), ZRDS_E_ARGUMENT);
}

// Runs SQL on a cube file of the temporary search path.
void Patch(const std::string &file, const char *sql) {
  sqlite3 *db = nullptr;
  // The assertion leaves this helper but not the test that called it. SQLite creates a file that
  // is missing, so a wrong path would show up in the next step, when the statements find no
  // tables.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The statements run in order and stop at the first error. The message has to be taken before
  // the connection is closed.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Gives the sample cube of a temporary search path the user "analyst" with
// the password "s3cret!" (PBKDF2-HMAC-SHA-256, 1000 rounds, computed
// independently) and the authenticator "SalesAuth".
void AddAnalyst(const TempSearchPath &search) {
  // The row in the users table is what makes the cube ask for a logon. The second statement sets
  // the authenticator name that a refused open hands back in its reply.
  Patch(search.Dir() + "/sales.mdc",
        "INSERT INTO users VALUES ('analyst', 'a1b2c3d4e5f60718293a4b5c6d7e8f90', 1000,"
        " 'a589156b0b10a8bddc2118c869568d6bee20acc64be2b69227869e47e81994f7');"
        "UPDATE cube_info SET value = 'SalesAuth' WHERE key = 'authenticator_config';");
}

TEST_F(Opening, ExplanationsQuotingAConnectionKeepItsSecrets) {
  // Each refusal that quotes what the caller asked for masks the values of
  // its password keywords and keeps the rest.
  TempSearchPath search;
  // The quoted password contains a semicolon, so cutting at the first one would leave its second
  // half readable; the expected text closes right behind the mask. The keyword keeps the caller's
  // spelling, as in "PWD" and "pwd".
  struct Case {
    std::string connection;
    WORD error;
    const char *shown;
  } cases[] = {
      {"no-such;PWD=PLANTCS1", ZRDS_E_CUBE_NOT_FOUND, "(no-such;PWD=****)"},
      {"ZRDSRemote;server;nocube;Password='PLANT;CS1'", ZRDS_E_CUBE_NOT_FOUND, "nocube;Password=****)"},
      {"/etc/cube;pwd=PLANTCS1", ZRDS_E_PATH_REFUSED, "(/etc/cube;pwd=****)"},
  };
  for (const Case &c : cases) {
    WORD error = 0;
    EXPECT_EQ(Open(c.connection, {}, &error), 0);
    EXPECT_EQ(error, c.error) << c.connection;
    const std::string explained = Explain(0);
    // Looks for the first part of the password alone, so a value shown in part is noticed as well.
    EXPECT_EQ(explained.find("PLANT"), std::string::npos) << explained;
    EXPECT_NE(explained.find(c.shown), std::string::npos) << explained;
    char title[256], description[256];
    // The header call takes the same connection text and must fail with the same code and mask its
    // explanation likewise.
    EXPECT_EQ(zrdsGetHeader(c.connection.c_str(), title, description), c.error) << c.connection;
    EXPECT_EQ(Explain(0).find("PLANT"), std::string::npos) << Explain(0);
  }
  // A cube with users refuses an open without a logon, and a header before one.
  AddAnalyst(search);
  // Here the keyword is part of a real file name, so the cube is found and the refusal comes from
  // the missing logon. The copy is made after the user was added and therefore has that user too.
  std::filesystem::copy_file(search.Dir() + "/sales.mdc", search.Dir() + "/pwd=PLANTCS1.mdc");
  WORD error = 0;
  EXPECT_EQ(Open("pwd=PLANTCS1", {}, &error), 0);
  EXPECT_EQ(error, ZRDS_E_USER_REQUIRED);
  EXPECT_EQ(Explain(0).find("PLANT"), std::string::npos) << Explain(0);
  char title[256], description[256];
  EXPECT_EQ(zrdsGetHeader("pwd=PLANTCS1", title, description), ZRDS_E_USER_REQUIRED);
  EXPECT_EQ(Explain(0).find("PLANT"), std::string::npos) << Explain(0);
}

TEST_F(Opening, CubesWithUsersNeedAValidLogon) {
  TempSearchPath search;
  AddAnalyst(search);
  WORD error = 0;
  KSTSTREAM reply = nullptr;
  // The open fails and still gives a reply stream, which the caller owns and destroys. It holds a
  // mark and then the authenticator name, read in that order.
  EXPECT_EQ(Open("sales", {}, &error, &reply), 0);
  EXPECT_EQ(error, ZRDS_E_USER_REQUIRED);
  ASSERT_NE(reply, nullptr);
  uint16_t mark = 0;
  char text[64];
  EXPECT_EQ(kstReadMark(reply, &mark), 0);
  EXPECT_EQ(kstReadString(reply, text, sizeof text, nullptr, nullptr), 0);
  EXPECT_STREQ(text, "SalesAuth");
  kstDestroyStream(reply);

  // Marks 21 and 31 both carry a valid logon. A wrong password, an empty one and an unknown user
  // share one code, so the answer does not tell which part was wrong. An empty user name counts as
  // no logon at all.
  struct Case {
    Logon logon;
    WORD error;
  } cases[] = {
      {{21, "analyst", "s3cret!"}, 0},
      {{31, "analyst", "s3cret!"}, 0},
      {{21, "analyst", "S3cret!"}, ZRDS_E_LOGON_FAILED},
      {{21, "analyst", ""}, ZRDS_E_LOGON_FAILED},
      {{21, "nobody", "s3cret!"}, ZRDS_E_LOGON_FAILED},
      {{21, "", "s3cret!"}, ZRDS_E_USER_REQUIRED},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Open("sales", c.logon, &error) != 0, c.error == 0) << c.logon.user << "/" << c.logon.password;
    EXPECT_EQ(error, c.error) << c.logon.user << "/" << c.logon.password;
    // An empty string is found in any text, so the case without a password searches for a
    // character that the explanation is not expected to contain.
    EXPECT_EQ(Explain(0).find(c.logon.password.empty() ? "\x01" : c.logon.password), std::string::npos)
        << "the explanation never shows the password";
  }
}

// A request with any number of logon marks, each a user and a safe string.
KSTSTREAM RequestWithLogons(const std::string &connection, const std::vector<Logon> &logons) {
  KSTSTREAM s = nullptr;
  kstCreateStream(&s, 7, 1);
  kstWriteMark(s, 10);
  kstWriteString(s, connection.c_str());
  // The logons are written in the order given, so a request can carry a second one behind a logon
  // that already fails.
  for (const Logon &l : logons) {
    kstWriteMark(s, l.mark);
    kstWriteString(s, l.user.c_str());
    kstWriteSafeString(s, l.password.c_str());
  }
  kstCloseStream(s);
  return s;
}

// Compares raw bytes, so zeros in the data do not end the search. An empty text would count as
// found in any buffer that is not empty, so callers pass real passwords.
bool Holds(const std::vector<BYTE> &bytes, const std::string &text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Copies the bytes at once, so the result does not depend on how long the client keeps its own. No
// kept request gives an empty vector.
std::vector<BYTE> LastRequest() {
  const BYTE *bytes = nullptr;
  DWORD length = 0;
  zrdsTestLastRequest(&bytes, &length);
  return bytes ? std::vector<BYTE>(bytes, bytes + length) : std::vector<BYTE>();
}

// Returns a copy that stays usable after the stream is destroyed, which the test below relies on
// for the reply.
std::vector<BYTE> BytesOf(KSTSTREAM s) {
  const uint8_t *bytes = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(kstGetBytes(s, &bytes, &length), 0);
  return bytes ? std::vector<BYTE>(bytes, bytes + length) : std::vector<BYTE>();
}

// Whatever the open's outcome, the request it keeps (the test variant's
// copy) is the request as sent with every safe string wiped, and no password
// shows in the explanation or the reply; ending the client drops the copy.
TEST_F(Opening, NoPasswordOutlivesTheOpen) {
  TempSearchPath search;
  AddAnalyst(search);
  // The three passwords differ, so the search for one cannot be satisfied by another.
  const Logon good{21, "analyst", "s3cret!"}, wrong{21, "analyst", "Wr0ng-Pa55"}, later{31, "analyst", "L4ter-Pa55"};
  struct Case {
    const char *what;
    const char *connection;
    std::vector<Logon> logons;
    WORD error;
  } cases[] = {
      {"accepted", "sales", {good}, 0},
      {"refused", "sales", {wrong}, ZRDS_E_LOGON_FAILED},
      {"refused, a second logon read past", "sales", {wrong, later}, ZRDS_E_LOGON_FAILED},
      {"no such cube", "nothing-here", {wrong}, ZRDS_E_CUBE_NOT_FOUND},
  };
  for (const Case &c : cases) {
    KSTSTREAM request = RequestWithLogons(c.connection, c.logons);
    // The expected bytes are taken before the open and blanked here: the seven characters of
    // "s3cret!" become seven zeros, while the marks and lengths around them stay.
    std::vector<BYTE> expected = BytesOf(request);
    for (const Logon &l : c.logons) {
      auto at = std::search(expected.begin(), expected.end(), l.password.begin(), l.password.end());
      // Shows that the password really is readable in the request as sent; without this the later
      // checks for its absence would prove nothing.
      ASSERT_NE(at, expected.end());
      std::fill_n(at, l.password.size(), BYTE{0});
    }
    KSTSTREAM reply = nullptr;
    WORD cube = zrdsOpenEx2(client_, request, &reply);
    kstDestroyStream(request);
    EXPECT_EQ(cube != 0, c.error == 0) << c.what;
    // The error under handle 0 is consulted for a failed open alone; an accepted one counts as 0.
    EXPECT_EQ(cube ? 0 : zrdsGetError(0), c.error) << c.what;
    if (cube) opened_.push_back(cube);
    std::vector<BYTE> replyBytes = reply ? BytesOf(reply) : std::vector<BYTE>();
    if (reply) kstDestroyStream(reply);
    // Equality shows more than a missing password: the rest of the request must be unchanged and
    // its length the same.
    EXPECT_EQ(LastRequest(), expected) << c.what;
    std::string explained = Explain(0);
    // Goes through all logons of the request, including the second one, which is read past after
    // the first was refused.
    for (const Logon &l : c.logons) {
      EXPECT_FALSE(Holds(LastRequest(), l.password)) << c.what;
      EXPECT_FALSE(Holds(replyBytes, l.password)) << c.what;
      EXPECT_EQ(explained.find(l.password), std::string::npos) << c.what;
    }
  }
  // Ending the client closes its cubes, so the list of open handles is emptied, and a new start
  // gives the fixture a valid client again.
  ASSERT_EQ(zrdsFinal(client_), 0);
  opened_.clear();
  EXPECT_TRUE(LastRequest().empty()) << "ending the client drops the request";
  client_ = zrdsInitialEx(0, nullptr);
}

// A cube with users gives neither title nor description before a logon:
// only while the client holds it open, and only to a started client.
TEST_F(Opening, HeaderOfACubeWithUsersWaitsForTheLogon) {
  TempSearchPath search;
  AddAnalyst(search);
  char title[256], description[256];
  // Both buffers are refilled before each call, so a refusal that writes into them is noticed and
  // a text from an earlier success cannot pass for a new one.
  auto header = [&](const std::string &cube) {
    std::memset(title, 'x', sizeof title);
    std::memset(description, 'x', sizeof description);
    WORD rc = zrdsGetHeader(cube.c_str(), title, description);
    if (rc) {
      EXPECT_EQ(title[0], 'x') << cube << ": nothing written on a refusal";
      EXPECT_EQ(description[0], 'x') << cube << ": nothing written on a refusal";
    }
    return rc;
  };
  EXPECT_EQ(header("sales"), ZRDS_E_USER_REQUIRED);
  EXPECT_EQ(header("sub/Regional"), 0) << "a cube without users answers at once";
  // With the cube held open after a valid logon, the header is given out. The second request below
  // uses a full path and other case, so the file decides and not the spelling.
  WORD cube = Open("sales", {21, "analyst", "s3cret!"});
  ASSERT_NE(cube, 0) << Explain(0);
  EXPECT_EQ(header("sales"), 0);
  EXPECT_STREQ(title, "Sales 2024-2025");
  EXPECT_EQ(header(search.Dir() + "/SALES.mdc"), 0) << "the same file by another name";
  ASSERT_EQ(zrdsClose(cube), 0);
  // The cube was closed by hand, so its handle is taken off the list of open ones.
  opened_.clear();
  EXPECT_EQ(header("sales"), ZRDS_E_USER_REQUIRED) << "closed again";

  ASSERT_EQ(zrdsFinal(client_), 0);
  EXPECT_EQ(header("sub/Regional"), ZRDS_E_NOT_STARTED);
  client_ = zrdsInitialEx(0, nullptr);
}

// The stored status is changed before the open, and the value 5 must come back as the invalid
// state. The record also reports its own size.
TEST_F(Opening, CubeStatusComesFromTheCube) {
  TempSearchPath search;
  Patch(search.Dir() + "/sales.mdc", "UPDATE cube_info SET value = '5' WHERE key = 'status';");
  WORD cube = Open("sales");
  ASSERT_NE(cube, 0);
  ZRDS_CUBE_STATUS st{};
  ASSERT_EQ(zrdsGetStatus(cube, &st), 0);
  EXPECT_EQ(st.status, ZRDS_CUBE_INVALID);
  EXPECT_EQ(st.size, sizeof st);
}

TEST_F(Opening, LongTitlesReachTheConverterWhole) {
  TempSearchPath search;
  // The distance between the two fields is the space for the title including its NUL, so the
  // longest title that fits whole has room - 1 characters.
  const size_t room = offsetof(ZRDS_INFO, serverName) - offsetof(ZRDS_INFO, cubeTitle);
  // The lengths lie on both sides of 32, well beyond it, exactly at the limit and 40 past the
  // field size; the last one must come back cut to room - 1.
  for (size_t length : {size_t{31}, size_t{32}, size_t{120}, room - 1, room + 40}) {
    std::string title;
    // Cycling through the alphabet makes a shifted or missing piece visible, and letters need no
    // quoting in the SQL text.
    for (size_t i = 0; i < length; ++i) title += static_cast<char>('A' + i % 26);
    std::string sql = "UPDATE texts SET text = '" + title + "' WHERE object = 1 AND kind = 2;";
    Patch(search.Dir() + "/sales.mdc", sql.c_str());
    WORD cube = Open("sales");
    ASSERT_NE(cube, 0) << Explain(0);
    ZRDS_INFO info;
    // The filler is not zero, so a title without its terminator would run on into it and fail the
    // comparison.
    std::memset(&info, 0xCC, sizeof info);
    ZRDS_OPEN_RESULT r{};
    ASSERT_EQ(zrdsGetOpenInfo(cube, 0, &info, &r), 0);
    // Read as the converter reads it: from offset 260 to the first NUL.
    const char *at = reinterpret_cast<const char *>(&info) + 260;
    // The length search is bounded by the rest of the structure, so it stays inside even when no
    // NUL is found.
    EXPECT_EQ(std::string(at, strnlen(at, sizeof info - 260)), title.substr(0, room - 1)) << length;
    EXPECT_STREQ(info.serverType, "Local") << "the fields behind the title stay whole";
    EXPECT_EQ(zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_OPEN_RESULT, &r), 0);
  }
}

// The start block comes without its size: its length field is checked
// before anything behind it is read, and only the 9-byte block is taken.
// Each block sits in a buffer of exactly its bytes, so a read past it is an
// overrun the sanitizer build reports.
TEST_F(Opening, StartBlocksAreCheckedBeforeBeingRead) {
  // Versions 1 and 2 are accepted and 0 is not. Any length other than 9 is refused here, whether
  // it claims more bytes than there are, as 20 in a block of 16, or matches its block, as the 8
  // and the 12 do.
  struct Case {
    const char *what;
    std::vector<BYTE> block;
    bool accepted;
  } cases[] = {
      {"the block of the converter", {0, 0, 0, 9, 200, 6, 210, 1, 201}, true},
      {"a later version", {0, 0, 0, 9, 200, 6, 210, 2, 201}, true},
      {"16 bytes claiming 65534", {0, 0, 0xFF, 0xFE, 200, 6, 210, 1, 201, 0, 0, 0, 0, 0, 0, 201}, false},
      {"16 bytes claiming 20", {0, 0, 0, 20, 200, 6, 210, 1, 201, 0, 0, 0, 0, 0, 0, 201}, false},
      {"the length field alone, claiming 65534", {0, 0, 0xFF, 0xFE}, false},
      {"claiming 8", {0, 0, 0, 8, 200, 6, 210, 1}, false},
      {"version 0", {0, 0, 0, 9, 200, 6, 210, 0, 201}, false},
      {"a setting the client does not read", {0, 0, 0, 12, 200, 6, 210, 1, 3, 1, 210, 201}, false},
  };
  for (const Case &c : cases) {
    auto copy = std::make_unique<BYTE[]>(c.block.size());
    std::copy(c.block.begin(), c.block.end(), copy.get());
    DWORD client = zrdsInitialEx(0, copy.get());
    // The fixture has already started the client, so an accepted block answers that same handle; a
    // refused one answers 0 and leaves the reason under handle 0.
    EXPECT_EQ(client, c.accepted ? client_ : 0u) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(zrdsGetError(0), ZRDS_E_BAD_BLOCK) << c.what;
    }
  }
}

TEST_F(Opening, ClientStartEndAndOptions) {
  EXPECT_EQ(zrdsInitialEx(0, nullptr), client_) << "a started client answers its handle again";
  const BYTE start[] = {0, 0, 0, 9, 200, 6, 210, 1, 201};
  EXPECT_EQ(zrdsInitialEx(0, start), client_);
  // The three bad blocks each differ from the good one in a single byte: the sixth, the last and
  // the first. With 0x7F in front the length is 0x7F000009, which a reader of the last length byte
  // alone would take for 9.
  const BYTE wrongType[] = {0, 0, 0, 9, 200, 2, 210, 1, 201};
  EXPECT_EQ(zrdsInitialEx(0, wrongType), 0u);
  EXPECT_EQ(zrdsGetError(0), ZRDS_E_BAD_BLOCK);
  const BYTE noEnd[] = {0, 0, 0, 9, 200, 6, 210, 1, 0};
  EXPECT_EQ(zrdsInitialEx(0, noEnd), 0u);
  const BYTE hugeLength[] = {0x7F, 0, 0, 9, 200, 6, 210, 1, 201};
  EXPECT_EQ(zrdsInitialEx(0, hugeLength), 0u);

  EXPECT_EQ(zrdsSetOptions(client_, 2), 0);
  // A handle that is not the started client's is refused, just as the client's own handle is after
  // zrdsFinal below.
  EXPECT_EQ(zrdsSetOptions(client_ + 1, 2), ZRDS_E_NOT_STARTED);

  WORD cube = OpenSales();
  ASSERT_EQ(zrdsFinal(client_), 0);
  ZRDS_CATEGORY rec;
  EXPECT_EQ(zrdsGetCategory(cube, 1000, &rec), ZRDS_E_BAD_HANDLE) << "ending the client closes its cubes";
  EXPECT_EQ(zrdsSetOptions(client_, 2), ZRDS_E_NOT_STARTED);
  // The request itself is well formed, so the error shows that the missing client is what stops
  // the open. The stream still belongs to the caller and is destroyed here.
  KSTSTREAM request = BuildRequest("sales");
  EXPECT_EQ(zrdsOpenEx2(client_, request, nullptr), 0);
  EXPECT_EQ(zrdsGetError(0), ZRDS_E_NOT_STARTED);
  kstDestroyStream(request);
  // The cube's handle ended with the client, so it must leave the list before the client is
  // started again for the fixture.
  opened_.clear();
  client_ = zrdsInitialEx(0, nullptr);
  EXPECT_NE(client_, 0u);
}

}  // namespace
}  // namespace zrdstest
