// File kinds and descriptions: the first bytes of a file tell a chart file,
// an older chart file and a TIFF file apart; a TIFF's description is its
// ImageDescription tag, a chart file's its description record.
#include <cstring>

#include "chartfile.h"
#include "kx_vzsdk.h"

namespace {

constexpr char kModule[] = "thumbux";
constexpr INT16 kTagDescription = 270;
constexpr INT16 kTagMasterName = static_cast<INT16>(49153);

INT16 KindOf(const char (&head)[8]) {
    // The seven bytes compare as a text: a NUL among them ends it.
    if (std::strncmp(head, "TIFFGRA", 7) == 0) return vzfile::kKindChart;
    if (std::strncmp(head, "VZKGRAP", 7) == 0) return vzfile::kKindOld;
    if (std::strncmp(head, "MM", 2) == 0 || std::strncmp(head, "II", 2) == 0) return vzfile::kKindTiff;
    return vzfile::kKindNone;
}

INT16 ReadTextTag(TiffInputInfo *info, INT16 tag, char *text, INT16 size) {
    if (!text || size <= 0) return vzfile::kBadValue;
    std::memset(text, 0, static_cast<size_t>(size));
    // One byte stays for the NUL that ends a text cut to the buffer.
    void *buffer = text;
    UINT32 room = static_cast<UINT32>(size - 1);
    if (room == 0) return 0;
    return Tiff_ReadArrayTag(info, tag, &buffer, &room);
}

}  // namespace

namespace vzfile {

INT16 GetChartFileKind(IOStream *stream, INT16 *kind) {
    char head[8] = {};
    const INT32 n = IOread(stream, head, 7);
    IOseek(stream, 0, 0);
    if (n < 7) {
        *kind = kKindNone;
        return kShortRead;
    }
    *kind = KindOf(head);
    return 0;
}

INT16 GetChartFileKindFromPath(const char *path, INT16 *kind) {
    *kind = kKindNone;
    IOStream stream;
    if (!path || IOopen(&stream, path, nullptr, 0) != 0) return kShortRead;
    const INT16 status = GetChartFileKind(&stream, kind);
    IOclose(&stream);
    return status;
}

}  // namespace vzfile

extern "C" {

INT16 FVZF_ReadDescription(TiffInputInfo *info, char *text, INT16 size) {
    return ReadTextTag(info, kTagDescription, text, size);
}

INT16 FVZF_ReadMasterName(TiffInputInfo *info, char *text, INT16 size) {
    return ReadTextTag(info, kTagMasterName, text, size);
}

INT16 ThumbWIN_SetFileDescriptionIntoGraph(Graph *graph, const char *text) {
    if (!graph) return vzfile::kNoMemory;
    if (graph->pFileDescription) FreeCloneStr(graph->pFileDescription);
    graph->pFileDescription = nullptr;
    if (!text) return 0;
    const size_t n = std::strlen(text);
    if (n >= INT32_MAX) return vzfile::kNoMemory;
    auto *copy = static_cast<char *>(_AllocPtrClear(static_cast<INT32>(n + 1), kModule, __LINE__));
    if (!copy) return vzfile::kNoMemory;
    std::memcpy(copy, text, n);
    graph->pFileDescription = copy;
    return 0;
}

INT16 ThumbWIN_GetFileDescriptionFromGraph(Graph *graph, char *text) {
    if (!graph || !text || !graph->pFileDescription) return 0;
    std::strncpy(text, graph->pFileDescription, 255);
    text[255] = '\0';
    return 0;
}

// A chart file's (kind 3) description comes from its description record,
// read by the loader into a scratch graph of this call alone, so that calls
// never share one.
static INT16 LoadChartDescription(const char *path, char *text, INT16 size) {
    if (text && size > 0) text[0] = '\0';
    Graph *scratch = AllocGraphPtr();
    if (!scratch) return vzfile::kNoMemory;
    const INT16 status = Load_TIFFGraph(scratch, 512, path);
    if (text && size > 0 && scratch->pFileDescription) {
        std::strncpy(text, scratch->pFileDescription, static_cast<size_t>(size - 1));
        text[size - 1] = '\0';
    }
    FreeGraphPtr(scratch);
    return status;
}

INT16 ThumbWIN_LoadDescription(const char *path, char *text, INT16 size) {
    INT16 kind = vzfile::kKindNone;
    const INT16 status = vzfile::GetChartFileKindFromPath(path, &kind);
    if (kind == vzfile::kKindChart) return LoadChartDescription(path, text, size);
    if (kind != vzfile::kKindTiff) return status;
    IOStream stream;
    if (IOopen(&stream, path, nullptr, 0) != 0) return vzfile::kShortRead;
    TiffInputInfo *info = Tiff_AllocInputInfo(&stream);
    if (!info) {
        IOclose(&stream);
        return vzfile::kNoMemory;
    }
    const INT16 result = FVZF_ReadDescription(info, text, size);
    Tiff_FreeInputInfo(info);
    IOclose(&stream);
    return result;
}

}  // extern "C"
