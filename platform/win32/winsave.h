// Saving a file whole: the new bytes go to a file of their own beside the
// destination and are renamed over it only once every byte is written, so a
// failed save leaves the old file as it was.
//
// Only documents are synced to the disk before the rename: reports and chart
// files, which a user keeps and could not make again. Images and exports
// (GIF and BMP files, zrchart's images, drvhost's list streams) are not: they
// are drawn again in a moment, and a sync costs several times the drawing.
// A system crash just after such a save may leave it incomplete; a failed
// save still keeps the old file, and a refused destination is never written.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
#include <initializer_list>
#include <string>

namespace vqwin {

enum class SaveKind {
  kDocument,  // synced before it replaces the old file
  kExport,    // not synced
};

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
  int error;           // the errno value of a failure not refused; else 0
  unsigned found = 0;  // what a refused destination is (S_IFLNK, S_IFDIR ...)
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
SaveResult SaveFileWhole(const char *path, std::initializer_list<SavePiece> pieces, SaveKind kind);
SaveResult SaveFileWhole(const char *path, const void *pData, size_t nSize, SaveKind kind);

// A save whose bytes the caller writes itself into Descriptor(), for a
// writer that has no memory to hold them first. Finish puts the file in
// place; a save not finished removes its temporary file.
class WholeFileSave {
public:
  WholeFileSave(const char *path, SaveKind kind);
  ~WholeFileSave();
  WholeFileSave(const WholeFileSave &) = delete;
  WholeFileSave &operator=(const WholeFileSave &) = delete;

  // The new file open for writing; -1 when none could be made (Finish
  // then says why).
  int Descriptor() const { return m_fd; }
  // writeError: the errno value of the caller's failed write, else 0.
  SaveResult Finish(int writeError = 0);

private:
  SaveResult Fail(SaveResult result);

  SaveKind m_kind;
  SaveResult m_result{SaveOutcome::kNotCreated, 0};
  int m_dir = -1;
  int m_fd = -1;
  std::string m_name, m_temp;
  bool m_replacing = false;
  unsigned m_oldMode = 0, m_oldUid = 0, m_oldGid = 0;
};

// Why a save failed, to follow the destination's name in a message: "a
// symbolic link", "a FIFO", "a folder", "a device", "a socket", "no such
// folder", or the system's text of the error ("No space left on device").
std::string SaveFailureReason(const SaveResult &result);

}  // namespace vqwin

extern "C" {
#endif

/* For C hosts: the bytes saved whole as an export (not synced). 0 when
 * saved; else -1 with SaveFailureReason's text in reason (cut to
 * reasonSize bytes). */
int VqSaveExportFile(const char *path, const void *data, size_t size, char *reason, size_t reasonSize);
/* The same for a document (synced before it replaces the old file). */
int VqSaveDocumentFile(const char *path, const void *data, size_t size, char *reason, size_t reasonSize);

#ifdef __cplusplus
}
#endif
