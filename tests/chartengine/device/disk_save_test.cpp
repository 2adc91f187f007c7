// The exporters and the chart-file saver on disk: a destination that is no
// regular file (a link, a FIFO, a folder) is refused with the saver's status
// and left alone, never written through nor waited on; a full disk keeps
// the old file; a name at the folder's limit saves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../core/graph_fixture.h"
#include "save_destinations.h"
#include "scratch.h"

namespace {

struct Saver {
    const char *name;
    std::function<INT16(Graph *, const char *)> save;
    INT16 failed;  // the status of a failed save
};

const Saver kSavers[] = {
    {"gif", [](Graph *g, const char *p) { return ExportGIF(g, p, 40, 30, 0, 0, nullptr, 1); }, 21},
    {"bmp", [](Graph *g, const char *p) { return ExportBMP(g, p, 40, 30); }, 21},
    {"chart file", [](Graph *g, const char *p) { return Save_TIFFGraph(g, 255, 1, 0, p); }, 21},
};

class DiskSave : public GraphTest {
protected:
    // A scratch folder of the test, removed at its end.
    std::string Folder(const std::string &name) {
        m_folders.push_back(vqtest::ScratchPath("disk_save_" + name));
        return m_folders.back();
    }
    // The folder made afresh, empty.
    std::string EmptyFolder(const std::string &name) {
        const std::string folder = Folder(name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }
    void TearDown() override {
        for (const std::string &folder : m_folders) std::filesystem::remove_all(folder);
        GraphTest::TearDown();
    }

private:
    std::vector<std::string> m_folders;
};

TEST_F(DiskSave, DestinationsThatAreNoRegularFileAreRefusedAndLeftAlone) {
    for (const Saver &saver : kSavers) {
        for (const vqtest::OddDestination &odd : vqtest::kOddDestinations) {
            SCOPED_TRACE(std::string(saver.name) + " to a " + odd.kind);
            const std::string folder = Folder("odd");
            const std::string path = vqtest::MakeOddDestination(folder, odd);
            // In a child, so that a save waiting for a FIFO's reader ends.
            const int status = vqtest::InChild([&] { return saver.save(graph, path.c_str()); });
            EXPECT_EQ(status, saver.failed);
            EXPECT_TRUE(vqtest::OddDestinationLeftAlone(folder, odd));
        }
    }
}

TEST_F(DiskSave, AFullDiskKeepsTheOldFile) {
    for (const Saver &saver : kSavers) {
        SCOPED_TRACE(saver.name);
        const std::string folder = EmptyFolder("full");
        const std::string path = folder + "/chart";
        vqtest::PutText(path, "old");
        EXPECT_EQ(vqtest::InChild([&] { return saver.save(graph, path.c_str()); }, 30, 20), saver.failed);
        EXPECT_EQ(vqtest::FileText(path), "old");
        EXPECT_EQ(vqtest::FolderEntries(folder), 1) << "the new file is removed";
        ASSERT_EQ(saver.save(graph, path.c_str()), 0) << "saves where there is room";
        EXPECT_GT(vqtest::FileText(path).size(), 20u);
    }
}

TEST_F(DiskSave, ANameAtTheFoldersLimitSaves) {
    for (const Saver &saver : kSavers) {
        SCOPED_TRACE(saver.name);
        const std::string folder = EmptyFolder("long");
        const std::string path = folder + "/" + vqtest::LongName(".img");
        ASSERT_EQ(saver.save(graph, path.c_str()), 0);
        EXPECT_GT(vqtest::FileText(path).size(), 20u);
        EXPECT_EQ(vqtest::FolderEntries(folder), 1);
    }
}

}  // namespace
