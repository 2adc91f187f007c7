// The exporters and the chart-file saver on disk: a destination that is no
// regular file (a link, a FIFO, a folder) is refused with the saver's status
// and left alone, never written through nor waited on; a full disk keeps
// the old file; a name at the folder's limit saves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../core/graph_fixture.h"
#include "vz_core.h"
#include "save_destinations.h"
#include "scratch.h"

namespace {

struct Saver {
    const char *name;
    std::function<INT16(Graph *, const char *)> save;
    INT16 refused;   // the status of a destination refused or not made
    INT16 notWhole;  // the status of a file not written whole
};

// A chart file's save answers a path it cannot open as the stream layer's
// open does.
const Saver kSavers[] = {
    {"gif", [](Graph *g, const char *p) { return ExportGIF(g, p, 40, 30, 0, 0, nullptr, 1); }, 21, 21},
    {"bmp", [](Graph *g, const char *p) { return ExportBMP(g, p, 40, 30); }, 21, 21},
    {"chart file", [](Graph *g, const char *p) { return Save_TIFFGraph(g, 255, 1, 0, p); }, -1, 21},
};

// A child's exit status as the status it returned.
INT16 Status(int exitStatus) { return static_cast<INT16>(static_cast<signed char>(exitStatus)); }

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
            EXPECT_EQ(Status(status), saver.refused);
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
        EXPECT_EQ(Status(vqtest::InChild([&] { return saver.save(graph, path.c_str()); }, 30, 20)), saver.notWhole);
        EXPECT_EQ(vqtest::FileText(path), "old");
        EXPECT_EQ(vqtest::FolderEntries(folder), 1) << "the new file is removed";
        ASSERT_EQ(saver.save(graph, path.c_str()), 0) << "saves where there is room";
        EXPECT_GT(vqtest::FileText(path).size(), 20u);
    }
}

TEST_F(DiskSave, AMissingFolderIsRefused) {
    for (const Saver &saver : kSavers) {
        SCOPED_TRACE(saver.name);
        const std::string folder = EmptyFolder("missing");
        EXPECT_EQ(saver.save(graph, (folder + "/no folder/chart").c_str()), saver.refused);
        EXPECT_EQ(vqtest::FolderEntries(folder), 0);
    }
}

// Without memory for a RAM file a chart file is written straight into its
// new file, as safely and with the same bytes.
TEST_F(DiskSave, AChartFileSavesWithoutARamFile) {
    const std::string folder = EmptyFolder("direct");
    const std::string viaRam = folder + "/via-ram.tgf", direct = folder + "/direct.tgf";
    ASSERT_EQ(Save_TIFFGraph(graph, 255, 1, 0, viaRam.c_str()), 0);
    vqtest::PutText(direct, "old");
    vzcore::SetHeapGrantLimit(0);
    const INT16 status = Save_TIFFGraph(graph, 255, 1, 0, direct.c_str());
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(vqtest::FileText(direct), vqtest::FileText(viaRam));
    EXPECT_EQ(vqtest::FolderEntries(folder), 2);
    // Refused and short as with one.
    const std::string odd = vqtest::MakeOddDestination(folder + "/odd", vqtest::kOddDestinations[0]);
    vzcore::SetHeapGrantLimit(0);
    EXPECT_EQ(Save_TIFFGraph(graph, 255, 1, 0, odd.c_str()), -1);
    EXPECT_EQ(Status(vqtest::InChild([&] { return Save_TIFFGraph(graph, 255, 1, 0, direct.c_str()); }, 30, 20)), 21);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_TRUE(vqtest::OddDestinationLeftAlone(folder + "/odd", vqtest::kOddDestinations[0]));
    EXPECT_EQ(vqtest::FileText(direct), vqtest::FileText(viaRam));
    EXPECT_EQ(vqtest::FolderEntries(folder), 3);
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
