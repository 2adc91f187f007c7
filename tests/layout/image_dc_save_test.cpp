// Where the image device context writes its file: a destination that is no
// regular file (a link, a FIFO, a folder) is refused and left alone, a full
// disk keeps the old file, a name at the folder's limit is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ImageDC.h"
#include "save_destinations.h"
#include "scratch.h"

namespace {

// An 8 x 2 bitmap of two colours without file header, as the engine hands it.
std::vector<BYTE> SmallDib() {
  std::vector<BYTE> b(40 + 8 + 16, 0);
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 8);
  put32(8, 2);
  b[12] = 1;
  b[14] = 8;
  put32(20, 16);
  put32(32, 2);
  b[44] = b[45] = b[46] = 0xFF;
  return b;
}

// 1 when the bitmap reached the file.
int Take(const std::string &path) {
  const std::vector<BYTE> dib = SmallDib();
  CImageDC dc(path);
  return dc.TakeBitmap(dib.data(), DWORD(dib.size()), 8, 2) && dc.IsWritten();
}

TEST(ImageDCSave, DestinationsThatAreNoRegularFileAreRefusedAndLeftAlone) {
  const std::string folder = vqtest::ScratchPath("image_dc_odd");
  for (const vqtest::OddDestination &odd : vqtest::kOddDestinations) {
    SCOPED_TRACE(odd.kind);
    const std::string path = vqtest::MakeOddDestination(folder, odd);
    // In a child, so that a write waiting for a FIFO's reader ends.
    EXPECT_EQ(vqtest::InChild([&] { return Take(path); }), 0);
    EXPECT_TRUE(vqtest::OddDestinationLeftAlone(folder, odd));
  }
  std::filesystem::remove_all(folder);
}

TEST(ImageDCSave, AFullDiskKeepsTheOldFileAndALongNameIsWritten) {
  const std::string folder = vqtest::ScratchPath("image_dc_full");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/image.bmp";
  vqtest::PutText(path, "old");
  EXPECT_EQ(vqtest::InChild([&] { return Take(path); }, 30, 20), 0);
  EXPECT_EQ(vqtest::FileText(path), "old");
  EXPECT_EQ(vqtest::FolderEntries(folder), 1) << "the new file is removed";

  const std::string longPath = folder + "/" + vqtest::LongName(".bmp");
  EXPECT_EQ(Take(longPath), 1);
  EXPECT_EQ(vqtest::FileText(longPath).size(), CImageDC::kFileHeaderSize + SmallDib().size());
  EXPECT_EQ(vqtest::FolderEntries(folder), 2);
  std::filesystem::remove_all(folder);
}

}  // namespace
