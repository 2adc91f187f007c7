// Whole-file saves: a new or replaced regular file gets every byte or the
// old file stays; a destination that is no regular file is refused without
// being opened or followed; names and paths at the system's limits save;
// a failing write gives its reason and leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "save_destinations.h"
#include "scratch.h"
#include "winsave.h"
#include "winsave_testing.h"

namespace {

namespace fs = std::filesystem;
using vqwin::SaveFileWhole;
using vqwin::SaveOutcome;

class FileSave : public testing::Test {
protected:
  void SetUp() override {
    m_dir = vqtest::ScratchPath("file_save");
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    vqwin::SetSaveWriteFailure(-1, 0);
    fs::remove_all(m_dir);
  }
  std::string Path(const std::string &name) const { return m_dir + "/" + name; }

  std::string m_dir;
};

TEST_F(FileSave, ANewFileIsAnOrdinaryNewFileOfThePiecesInTurn) {
  const mode_t mask = ::umask(027);
  const vqwin::SaveResult result =
      SaveFileWhole(Path("new").c_str(), {{"head ", 5}, {"", 0}, {"body", 4}});
  ::umask(mask);
  ASSERT_TRUE(result.Saved()) << result.error;
  EXPECT_EQ(vqtest::FileText(Path("new")), "head body");
  struct stat st {};
  ASSERT_EQ(::stat(Path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(vqtest::FolderEntries(m_dir), 1);
}

// The replaced file's permission bits (never its set-id bits) and, where the
// process may give them, its owner and group.
TEST_F(FileSave, AReplacedFileKeepsItsPermissionsAndOwner) {
  const bool root = ::geteuid() == 0;
  const struct {
    mode_t mode, kept;
    uid_t uid;
    gid_t gid;
  } cases[] = {{0600, 0600, ::geteuid(), ::getegid()},
               {0644, 0644, ::geteuid(), ::getegid()},
               {04755, 0755, ::geteuid(), ::getegid()},
               {0660, 0660, root ? 4321u : ::geteuid(), root ? 4322u : ::getegid()}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode);
    const std::string path = Path("kept");
    vqtest::PutText(path, "old text, longer than the new");
    ASSERT_EQ(::chown(path.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    ASSERT_TRUE(SaveFileWhole(path.c_str(), "new", 3).Saved());
    EXPECT_EQ(vqtest::FileText(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.kept);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_EQ(st.st_gid, c.gid);
    EXPECT_EQ(vqtest::FolderEntries(m_dir), 1);
  }
}

// Refused, in a child that a wait (a FIFO's open) would not hold up.
TEST_F(FileSave, ADestinationThatIsNoRegularFileIsRefusedUnopened) {
  for (const vqtest::OddDestination &odd : vqtest::kOddDestinations) {
    SCOPED_TRACE(odd.kind);
    const std::string folder = Path("odd");
    const std::string path = vqtest::MakeOddDestination(folder, odd);
    const int outcome = vqtest::InChild([&] { return int(SaveFileWhole(path.c_str(), "new", 3).outcome); });
    EXPECT_EQ(outcome, int(SaveOutcome::kRefused));
    EXPECT_TRUE(vqtest::OddDestinationLeftAlone(folder, odd));
  }
  const struct {
    const char *name;
    std::string path;
  } folders[] = {{"a path ending in a separator", m_dir + "/"}, {"dot", m_dir + "/."}, {"dot dot", m_dir + "/.."}};
  for (const auto &c : folders) EXPECT_EQ(SaveFileWhole(c.path.c_str(), "new", 3).outcome, SaveOutcome::kRefused) << c.name;
}

// The temporary name never makes a name or a path too long that was not.
TEST_F(FileSave, NamesAndPathsAtTheLimitsSave) {
  const std::string atNameMax = Path(vqtest::LongName(".zrx"));
  // Folders of 200 bytes down to a path one byte short of PATH_MAX.
  std::string deep = m_dir;
  while (deep.size() + 202 + 10 < PATH_MAX) deep += "/" + std::string(200, 'd');
  fs::create_directories(deep);
  const std::string atPathMax = deep + "/" + std::string(PATH_MAX - 1 - deep.size() - 1, 'p');
  ASSERT_EQ(atPathMax.size(), size_t(PATH_MAX - 1));
  for (const std::string &path : {atNameMax, atPathMax}) {
    SCOPED_TRACE(path.size());
    vqtest::PutText(path, "old");
    const vqwin::SaveResult result = SaveFileWhole(path.c_str(), "new", 3);
    EXPECT_TRUE(result.Saved()) << std::strerror(result.error);
    EXPECT_EQ(vqtest::FileText(path), "new");
  }
  EXPECT_EQ(vqtest::FolderEntries(deep), 1);
  const vqwin::SaveResult tooLong = SaveFileWhole(Path(vqtest::LongName(".zrx", NAME_MAX + 1)).c_str(), "new", 3);
  EXPECT_EQ(tooLong.outcome, SaveOutcome::kNotCreated);
  EXPECT_EQ(tooLong.error, ENAMETOOLONG);
}

// A write that fails gives its reason, keeps the old file and removes the
// new one; a file that cannot be made gives its own.
TEST_F(FileSave, AFailedWriteSaysWhyAndKeepsTheOldFile) {
  const std::string path = Path("kept");
  vqtest::PutText(path, "old");
  for (long long after : {0LL, 2LL, 5LL}) {
    SCOPED_TRACE(after);
    vqwin::SetSaveWriteFailure(after, ENOSPC);
    const vqwin::SaveResult result = SaveFileWhole(path.c_str(), {{"new", 3}, {"text", 4}});
    EXPECT_EQ(result.outcome, SaveOutcome::kNotWritten);
    EXPECT_EQ(result.error, ENOSPC);
    EXPECT_EQ(vqtest::FileText(path), "old");
    EXPECT_EQ(vqtest::FolderEntries(m_dir), 1);
  }
  vqwin::SetSaveWriteFailure(-1, 0);
  // The system's own limit, in a child whose files may not grow past 4 bytes.
  const std::string text(100, 'x');
  EXPECT_EQ(vqtest::InChild([&] { return SaveFileWhole(path.c_str(), text.data(), text.size()).error; }, 30, 4),
            EFBIG);
  EXPECT_EQ(vqtest::FileText(path), "old");
  EXPECT_EQ(vqtest::FolderEntries(m_dir), 1);

  const vqwin::SaveResult missing = SaveFileWhole(Path("no folder/file").c_str(), "new", 3);
  EXPECT_EQ(missing.outcome, SaveOutcome::kNotCreated);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(SaveFileWhole("", "new", 3).outcome, SaveOutcome::kNotCreated);
  EXPECT_EQ(SaveFileWhole(nullptr, "new", 3).outcome, SaveOutcome::kNotCreated);
}

}  // namespace
