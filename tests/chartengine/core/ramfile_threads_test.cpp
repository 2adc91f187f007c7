// RAM files made, named, opened by name, written and freed on two threads
// at once. The registry and the name text are process-wide, so each thread
// must still find its own files by name and keep its name text intact.
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "core_fixture.h"

namespace {

class RamFileThreads : public CoreTest {};

constexpr int kRounds = 1500;
constexpr int kLive = 6;   // files each thread keeps open at a time

struct Tally {
    int wrongFile = 0;      // a name that led to another thread's file
    int changedName = 0;    // name text altered by the other thread
    int wrongBytes = 0;     // data read back through a stream differs
    int staleName = 0;      // a freed file's name still named something
    int failures = 0;       // allocation, open or write failed
};

// One round: make kLive files, check each through its name, write a tag into
// each through a stream opened by name, read it back, free them all.
void Round(BYTE tag, Tally &t) {
    RamFile *files[kLive] = {};
    std::string names[kLive];
    for (int i = 0; i < kLive; ++i) {
        files[i] = AllocRamFile(0);
        if (!files[i]) {
            ++t.failures;
            continue;
        }
        const char *name = GetRamFileName(files[i]);
        names[i] = name;
        std::this_thread::yield();
        if (std::strcmp(name, names[i].c_str()) != 0) ++t.changedName;
        if (XlateRamFileName(names[i].c_str()) != files[i]) ++t.wrongFile;
    }
    for (int i = 0; i < kLive; ++i) {
        if (!files[i]) continue;
        const BYTE data[3] = {tag, static_cast<BYTE>(i), tag};
        IOStream s;
        if (IOopen(&s, names[i].c_str(), nullptr, 1) != 0 || IOwrite(&s, data, 3) != 3) {
            ++t.failures;
            continue;
        }
        IOclose(&s);
        BYTE back[3] = {};
        if (IOopen(&s, names[i].c_str(), nullptr, 0) != 0 || IOread(&s, back, 3) != 3 ||
            std::memcmp(back, data, 3) != 0)
            ++t.wrongBytes;
        IOclose(&s);
    }
    for (int i = 0; i < kLive; ++i) {
        if (!files[i]) continue;
        FreeRamFile(files[i]);
        if (XlateRamFileName(names[i].c_str()) != nullptr) ++t.staleName;
    }
}

TEST_F(RamFileThreads, TwoThreadsKeepTheirOwnFilesAndNames) {
    Tally tallies[2];
    std::latch start(2);
    std::vector<std::thread> threads;
    for (int k = 0; k < 2; ++k) {
        threads.emplace_back([&, k] {
            start.arrive_and_wait();
            for (int r = 0; r < kRounds; ++r) Round(static_cast<BYTE>(0xA0 + k), tallies[k]);
        });
    }
    for (std::thread &t : threads) t.join();
    for (const Tally &t : tallies) {
        EXPECT_EQ(t.wrongFile, 0);
        EXPECT_EQ(t.changedName, 0);
        EXPECT_EQ(t.wrongBytes, 0);
        EXPECT_EQ(t.staleName, 0);
        EXPECT_EQ(t.failures, 0);
    }
    EXPECT_EQ(LastDiagnostic(), "");
}

// Each thread's name text is its own: it stays while another thread names
// other files, and it is the name of the file it was asked for.
TEST_F(RamFileThreads, NameTextIsPerThread) {
    RamFile *mine = AllocRamFile(0);
    ASSERT_NE(mine, nullptr);
    const char *name = GetRamFileName(mine);
    const std::string before = name;
    std::thread other([] {
        RamFile *theirs = AllocRamFile(0);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(XlateRamFileName(GetRamFileName(theirs)), theirs);
        FreeRamFile(theirs);
    });
    other.join();
    EXPECT_EQ(std::string(name), before);
    EXPECT_EQ(XlateRamFileName(name), mine);
    FreeRamFile(mine);
}

}  // namespace
