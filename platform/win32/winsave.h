// Saving a file whole: the new bytes go to a file of their own beside the
// destination and are renamed over it only once every byte is written and
// flushed, so a failed save leaves the old file as it was.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace vqwin {

enum class SaveOutcome {
  kSaved,
  // The destination exists and is no regular file (a symbolic link, a
  // FIFO, a device, a folder): it is left alone, nothing is opened.
  kRefused,
  // No new file could be made beside the destination (missing folder, no
  // right to write there ...).
  kNotCreated,
  // The new file could not be written whole or put in place (a full disk
  // ...); it is removed again.
  kNotWritten,
};

struct SaveResult {
  SaveOutcome outcome;
  int error;  // the errno value of a failure not refused; else 0
  bool Saved() const { return outcome == SaveOutcome::kSaved; }
};

// One run of the file's bytes; the file is the runs one after the other.
struct SavePiece {
  const void *pData;
  size_t nSize;
};

// Replaces the file at path, or makes it. A replaced file keeps its
// permission bits and, where the process may give them, its owner and
// group; a new one gets what an ordinary new file gets. The temporary name
// keeps within the folder's name limit however long the destination's is.
SaveResult SaveFileWhole(const char *path, std::initializer_list<SavePiece> pieces);
SaveResult SaveFileWhole(const char *path, const void *pData, size_t nSize);

}  // namespace vqwin
