// libFuzzer target for the SQLite cube source over mutated cube files: the
// bytes are written as a cube file and opened; an open that succeeds is read
// as the client calls read it (the records of every dimension's root, its
// children, parents, levels and texts, the walks up the hierarchy, the
// lookups by name, the logon record and the value call over the facts held
// in memory), then read again with the hierarchy and texts held. Every failure must be a clear
// refusal (SourceError, or a walk's CallError), never a crash, leak, overrun
// or hang. SQLite runs uninstrumented, so the guidance is over our code.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CubeSource.h"
#include "Queries.h"

namespace {

// A file of this process's own, on a memory file system where there is one.
const std::string &CubeFile() {
  static const std::string path = [] {
    const char *tmp = std::getenv("TMPDIR");
    std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
    std::string dir = base + "/vq-cubefile-fuzz-XXXXXX";
    if (!::mkdtemp(dir.data())) std::abort();
    return dir + "/cube.mdc";
  }();
  return path;
}

void Write(const uint8_t *data, size_t size) {
  FILE *f = std::fopen(CubeFile().c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// One call of the source; what it refuses is an answer like any other.
template <class F>
void Try(F &&call) {
  try {
    call();
  } catch (const zrds::SourceError &) {
  } catch (const zrds::CallError &) {
  }
}

// Enough of each list to reach every kind of call, not to walk a whole cube.
constexpr size_t kSome = 8;

void ReadCategory(zrds::CubeSource &source, DWORD id, DWORD root) {
  Try([&] {
    ZRDS_CATEGORY record;
    source.Category(id, 0, record);
    source.Category(id, ZRDS_STATUS_CALCULATED, record);
  });
  for (WORD kind : {0, 1, 2, 4, 10}) Try([&] { source.Text(id, kind); });
  Try([&] { source.ChildLevels(id); });
  Try([&] { source.ParentLevels(id); });
  Try([&] { zrds::AncestorsInPath(source, id, 0); });
  Try([&] { zrds::AncestorsInPath(source, id, root); });
}

void Read(zrds::CubeSource &source) {
  const zrds::CubeMeta &meta = source.Meta();
  for (size_t d = 0; d < meta.dimensions.size() && d < kSome; ++d) {
    const ZRDS_DIMENSION &dimension = meta.dimensions[d];
    DWORD root = dimension.rootCategoryId;
    ReadCategory(source, root, root);
    for (bool rollup : {true, false}) {
      std::vector<DWORD> children;
      Try([&] { children = source.Children(root, rollup, 0); });
      for (size_t c = 0; c < children.size() && c < kSome; ++c) {
        ReadCategory(source, children[c], root);
        Try([&] { source.Parents(children[c], rollup, 0); });
      }
    }
    Try([&] {
      if (auto name = source.Text(dimension.id, ZRDS_TEXT_NAME)) {
        source.FindDimension(*name);
        source.FindCategory(dimension.id, *name);
        source.FindCategory(0, *name);
      }
    });
  }
  for (size_t l = 0; l < meta.levels.size() && l < kSome; ++l) {
    Try([&] { source.ChildLevels(meta.levels[l].id); });
    Try([&] { source.Exists(meta.levels[l].id); });
  }
  // Values of the whole cube, of each root and of each root's first child,
  // for every measure at once and for each alone.
  Try([&] {
    std::vector<zrds::Tuple> tuples(3);
    for (const ZRDS_DIMENSION &dimension : meta.dimensions) {
      if (dimension.status & ZRDS_STATUS_MEASURE) continue;
      std::vector<DWORD> children = source.Children(dimension.rootCategoryId, true, 0);
      tuples[0].members.emplace_back();
      tuples[1].members.push_back({dimension.rootCategoryId});
      tuples[2].members.push_back({children.empty() ? dimension.rootCategoryId : children.front()});
    }
    for (const ZRDS_MEASURE &m : meta.measures) {
      tuples[0].measures.push_back(m.id);
      if (tuples.size() < 3 + kSome) tuples.push_back({tuples[1].members, {m.id}, {}});
      source.OwnCellFormat(m.id);
    }
    source.Values(tuples, {});
  });
  Try([&] {
    if (!source.RequiresUser()) return;
    auto record = source.UserRecord("analyst");
    // The rounds a record may ask for reach a second of work; a short
    // record keeps the run fast and still reaches the comparison.
    if (record && record->rounds <= 2000) zrds::PasswordMatches(*record, "open sesame");
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Write(data, size);
  try {
    std::unique_ptr<zrds::CubeSource> source = zrds::OpenCubeFile(CubeFile());
    Read(*source);
    // Again from what the source holds in memory, where it can hold it.
    source->HoldHierarchy();
    for (WORD kind : {0, 2}) source->HoldTexts(kind);
    Read(*source);
  } catch (const zrds::SourceError &) {
  }
  return 0;
}
