// Whole-file saves: a new or replaced regular file gets every byte or the
// old file stays; a destination that is no regular file is refused without
// being opened or followed; names and paths at the system's limits save;
// a failing write gives its reason and leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "save_destinations.h"
#include "scratch.h"
#include "winsave.h"
#include "winsave_testing.h"

namespace {

namespace fs = std::filesystem;
using vqwin::SaveFileWhole;
using vqwin::SaveOutcome;
constexpr vqwin::SaveKind kDoc = vqwin::SaveKind::kDocument;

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

// Documents (synced) and exports (not) alike.
TEST_F(FileSave, ANewFileIsAnOrdinaryNewFileOfThePiecesInTurn) {
  for (const vqwin::SaveKind kind : {vqwin::SaveKind::kDocument, vqwin::SaveKind::kExport}) {
    fs::remove(Path("new"));
    const mode_t mask = ::umask(027);
    const vqwin::SaveResult result =
        SaveFileWhole(Path("new").c_str(), {{"head ", 5}, {"", 0}, {"body", 4}}, kind);
    ::umask(mask);
    ASSERT_TRUE(result.Saved()) << result.error;
    EXPECT_EQ(vqtest::FileText(Path("new")), "head body");
    struct stat st {};
    ASSERT_EQ(::stat(Path("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(vqtest::FolderEntries(m_dir), 1);
  }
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
    ASSERT_TRUE(SaveFileWhole(path.c_str(), "new", 3, kDoc).Saved());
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
    const int outcome = vqtest::InChild([&] { return int(SaveFileWhole(path.c_str(), "new", 3, kDoc).outcome); });
    EXPECT_EQ(outcome, int(SaveOutcome::kRefused));
    EXPECT_TRUE(vqtest::OddDestinationLeftAlone(folder, odd));
  }
  const struct {
    const char *name;
    std::string path;
  } folders[] = {{"a path ending in a separator", m_dir + "/"}, {"dot", m_dir + "/."}, {"dot dot", m_dir + "/.."}};
  for (const auto &c : folders) EXPECT_EQ(SaveFileWhole(c.path.c_str(), "new", 3, kDoc).outcome, SaveOutcome::kRefused) << c.name;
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
    const vqwin::SaveResult result = SaveFileWhole(path.c_str(), "new", 3, kDoc);
    EXPECT_TRUE(result.Saved()) << std::strerror(result.error);
    EXPECT_EQ(vqtest::FileText(path), "new");
  }
  EXPECT_EQ(vqtest::FolderEntries(deep), 1);
  const vqwin::SaveResult tooLong = SaveFileWhole(Path(vqtest::LongName(".zrx", NAME_MAX + 1)).c_str(), "new", 3, kDoc);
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
    const vqwin::SaveResult result = SaveFileWhole(path.c_str(), {{"new", 3}, {"text", 4}}, kDoc);
    EXPECT_EQ(result.outcome, SaveOutcome::kNotWritten);
    EXPECT_EQ(result.error, ENOSPC);
    EXPECT_EQ(vqtest::FileText(path), "old");
    EXPECT_EQ(vqtest::FolderEntries(m_dir), 1);
  }
  vqwin::SetSaveWriteFailure(-1, 0);
  // The system's own limit, in a child whose files may not grow past 4 bytes.
  const std::string text(100, 'x');
  EXPECT_EQ(vqtest::InChild([&] { return SaveFileWhole(path.c_str(), text.data(), text.size(), kDoc).error; }, 30, 4),
            EFBIG);
  EXPECT_EQ(vqtest::FileText(path), "old");
  EXPECT_EQ(vqtest::FolderEntries(m_dir), 1);

  const vqwin::SaveResult missing = SaveFileWhole(Path("no folder/file").c_str(), "new", 3, kDoc);
  EXPECT_EQ(missing.outcome, SaveOutcome::kNotCreated);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(SaveFileWhole("", "new", 3, kDoc).outcome, SaveOutcome::kNotCreated);
  EXPECT_EQ(SaveFileWhole(nullptr, "new", 3, kDoc).outcome, SaveOutcome::kNotCreated);
}

// Each failure says why in words a message can put after the destination.
TEST_F(FileSave, AFailureNamesItsReason) {
  const struct {
    const char *kind;
    const char *reason;
  } refused[] = {{"link", "a symbolic link"}, {"dangling-link", "a symbolic link"}, {"fifo", "a FIFO"}, {"folder", "a folder"}};
  for (const auto &c : refused) {
    const vqtest::OddDestination &odd =
        *std::find_if(std::begin(vqtest::kOddDestinations), std::end(vqtest::kOddDestinations),
                      [&](const vqtest::OddDestination &d) { return std::string(d.kind) == c.kind; });
    const std::string path = vqtest::MakeOddDestination(Path("odd"), odd);
    // In a child, so that a save waiting for a FIFO's reader ends.
    EXPECT_EQ(vqtest::InChild([&] {
                return int(vqwin::SaveFailureReason(SaveFileWhole(path.c_str(), "new", 3, kDoc)) == c.reason);
              }),
              1)
        << c.kind;
  }
  EXPECT_EQ(vqwin::SaveFailureReason(SaveFileWhole((m_dir + "/").c_str(), "new", 3, kDoc)), "a folder");
  EXPECT_EQ(vqwin::SaveFailureReason(SaveFileWhole(Path("no folder/file").c_str(), "new", 3, kDoc)), "no such folder");
  vqtest::PutText(Path("plain"), "old");
  EXPECT_EQ(vqwin::SaveFailureReason(SaveFileWhole(Path("plain/file").c_str(), "new", 3, kDoc)), "no such folder");
  vqwin::SetSaveWriteFailure(1, ENOSPC);
  EXPECT_EQ(vqwin::SaveFailureReason(SaveFileWhole(Path("full").c_str(), "new", 3, kDoc)), "No space left on device");
  vqwin::SetSaveWriteFailure(-1, 0);
  // The C hosts' form gives the same words.
  char reason[64] = "";
  const std::string link = vqtest::MakeOddDestination(Path("odd"), vqtest::kOddDestinations[0]);
  EXPECT_EQ(VqSaveExportFile(link.c_str(), "new", 3, reason, sizeof reason), -1);
  EXPECT_STREQ(reason, "a symbolic link");
  EXPECT_EQ(VqSaveExportFile(Path("c").c_str(), "new", 3, reason, sizeof reason), 0);
  EXPECT_EQ(vqtest::FileText(Path("c")), "new");
}

// A save written through its descriptor: in place once finished, gone when
// not finished or when the writer failed.
TEST_F(FileSave, ASaveWrittenByTheCallerIsPutInPlaceOnlyWhenFinished) {
  const std::string path = Path("kept");
  vqtest::PutText(path, "old");
  {
    vqwin::WholeFileSave save(path.c_str(), kDoc);
    ASSERT_GE(save.Descriptor(), 0);
    ASSERT_EQ(::write(save.Descriptor(), "new", 3), 3);
  }
  EXPECT_EQ(vqtest::FileText(path), "old") << "not finished";
  {
    vqwin::WholeFileSave save(path.c_str(), kDoc);
    ASSERT_EQ(::write(save.Descriptor(), "new", 3), 3);
    const vqwin::SaveResult result = save.Finish(ENOSPC);
    EXPECT_EQ(result.outcome, SaveOutcome::kNotWritten);
    EXPECT_EQ(result.error, ENOSPC);
  }
  EXPECT_EQ(vqtest::FileText(path), "old") << "the writer failed";
  EXPECT_EQ(vqtest::FolderEntries(m_dir), 1);
  vqwin::WholeFileSave save(path.c_str(), kDoc);
  ASSERT_EQ(::write(save.Descriptor(), "new", 3), 3);
  EXPECT_TRUE(save.Finish().Saved());
  EXPECT_EQ(vqtest::FileText(path), "new");
  EXPECT_EQ(vqtest::FolderEntries(m_dir), 1);
  const std::string link = vqtest::MakeOddDestination(Path("odd"), vqtest::kOddDestinations[0]);
  vqwin::WholeFileSave refused(link.c_str(), kDoc);
  EXPECT_LT(refused.Descriptor(), 0);
  EXPECT_EQ(refused.Finish().outcome, SaveOutcome::kRefused);
}

}  // namespace
