// libFuzzer target: bytes read as a TIFF container (header, directory
// chain, every tag's values and the description) and as a chart file
// (header and records into a fresh graph, which is then saved again), and
// through the whole loader and saver.
// Every read must end with a status, never a crash, overrun, leak or hang.
// A chart file the saver wrote loads again, and from the second save on
// saving what was loaded writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chartfile.h"

namespace {

void ReadTiff(IOStream *stream) {
  TiffInputInfo *info = Tiff_AllocInputInfo(stream);
  if (!info) return;
  if (Tiff_ReadHeader(info) == 0) {
    const INT32 n = VTAB_GetEntryCount(info->table);
    for (INT32 i = 0; i < n && i < 64; ++i) {
      const INT16 tag = static_cast<INT16>(static_cast<TiffDirEntry *>(VTAB_GetEntryPtr(info->table, i))->tag);
      void *block = nullptr;
      UINT32 size = 0;
      if (Tiff_ReadArrayTag(info, tag, &block, &size) == 0 && block) _FreePtr(block, "fuzz", __LINE__);
      INT32 value = 0;
      Tiff_ReadScalarTag(info, tag, &value);
      BYTE small[6];
      void *into = small;
      UINT32 room = sizeof small;
      Tiff_ReadArrayTag(info, tag, &into, &room);
    }
  }
  char text[24];
  FVZF_ReadDescription(info, text, sizeof text);
  FVZF_ReadMasterName(info, text, sizeof text);
  Tiff_FreeInputInfo(info);
}

// The saver grows its RAM file in fixed steps; under the address checker each
// step copies the whole buffer, so a graph of tens of thousands of series
// looks takes seconds to write. Such graphs are read, not written again.
// The data sheet's writer visits every cell up to a page's last row and
// column, so two far-apart cells make a page of tens of millions to visit.
bool SheetWorthWriting(Graph *graph) {
  const DataStorage &storage = graph->data.storage;
  const INT16 pages = storage.pPageNumbers ? storage.nPages : 0;
  for (INT16 p = 0; p < pages; ++p) {
    INT16 rows = 0, columns = 0;
    ScanVMax(storage.pPageNumbers[p], &rows, &columns);
    if (INT32{rows} * columns > (1 << 20)) return false;
  }
  return true;
}

bool WorthWriting(Graph *graph) {
  const DataLook &d = graph->DLObj;
  return VarCount(d.serDepLook) <= 1024 && VarCount(d.vaHighLight) <= 1024 && VarCount(d.hiddenGroups) <= 1024 &&
         SheetWorthWriting(graph);
}

void ReadChart(IOStream *stream) {
  Graph *graph = AllocGraphPtr();
  if (!graph) return;
  TIFFGraphStream state{};
  state.stream = stream;
  if (vzfile::Read_TIFFGraphHeader(&state) == 0) {
    state.bSwap = vzfile::TIFFGraphNeedsSwap(state.byteOrder);
    vzfile::ReadGraphRecords(&state, graph);
    // What was read is written again through the savers' groups.
    RamFile *out = WorthWriting(graph) ? AllocRamFile(4096) : nullptr;
    IOStream o{};
    if (out && IOopen(&o, GetRamFileName(out), nullptr, 1) == 0) {
      TIFFGraphStream w;
      vzfile::Init_TIFFGraphStream(1, state.bRecordTerm, &o, &w);
      vzfile::Write_TIFFGraphLookRecords(&w, graph);
      vzfile::Write_TIFFDataLookRecords(&w, graph);
      vzfile::Write_TIFFGraphRecords(&w, graph);
      vzfile::Write_TIFFAuxLookRecords(&w, graph);
      IOclose(&o);
    }
    if (out) FreeRamFile(out);
  }
  FreeGraphPtr(graph);
}

// The chart file the whole saver writes for the graph; empty when the save
// fails.
std::string Save(Graph *graph) {
  std::string bytes;
  RamFile *out = AllocRamFile(4096);
  IOStream o{};
  if (out && IOopen(&o, GetRamFileName(out), nullptr, 1) == 0) {
    const INT16 status = Save_TIFFGraphPath(&o, graph, 255, 1, 1);
    IOclose(&o);
    const INT32 size = RFseek(out, 0, 2);
    if (status == 0 && size > 0) bytes.assign(reinterpret_cast<const char *>(GetRamFileBuffer(out)), size);
  }
  if (out) FreeRamFile(out);
  return bytes;
}

// The bytes loaded by the whole loader and saved again; empty when either
// fails.
std::string LoadSaved(const std::string &bytes, bool &loaded) {
  loaded = false;
  std::string again;
  RamFile *file = AllocRamFile(static_cast<INT32>(bytes.size()) + 16);
  Graph *graph = AllocGraphPtr();
  IOStream in{};
  if (file && graph) {
    RFwrite(file, bytes.data(), static_cast<INT32>(bytes.size()));
    if (IOopen(&in, GetRamFileName(file), nullptr, 0) == 0) {
      loaded = Load_TIFFGraphPath(&in, graph, 255) == 0;
      IOclose(&in);
      if (loaded && WorthWriting(graph)) again = Save(graph);
    }
  }
  if (graph) FreeGraphPtr(graph);
  if (file) FreeRamFile(file);
  return again;
}

// The whole loader, as a host calls it, then the whole saver; what it saved
// is loaded and saved twice more.
void LoadAndSave(IOStream *stream) {
  Graph *graph = AllocGraphPtr();
  if (!graph) return;
  std::string first;
  if (Load_TIFFGraphPath(stream, graph, 255) == 0 && WorthWriting(graph)) first = Save(graph);
  FreeGraphPtr(graph);
  if (first.empty()) return;
  bool loaded = false;
  const std::string second = LoadSaved(first, loaded);
  if (!loaded) std::abort();
  if (second.empty()) return;
  const std::string third = LoadSaved(second, loaded);
  if (!loaded || third != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  RamFile *file = AllocRamFile(static_cast<INT32>(size) + 16);
  if (!file) return 0;
  if (size > 0) RFwrite(file, data, static_cast<INT32>(size));
  IOStream stream{};
  if (IOopen(&stream, GetRamFileName(file), nullptr, 0) == 0) {
    ReadTiff(&stream);
    IOseek(&stream, 0, 0);
    ReadChart(&stream);
    IOseek(&stream, 0, 0);
    LoadAndSave(&stream);
    IOclose(&stream);
  }
  FreeRamFile(file);
  return 0;
}
