/* The chart engine's stream layer and error reporting as a C host sees
 * them: RAM files and disk files through one interface. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kx_vzsdk.h"

#include "capi_support.h"

#define DATA_BYTES 5000

static unsigned char data[DATA_BYTES];

/* Writes the data in uneven pieces, seeks about and reads it back. */
static void round_trip(const char *name) {
    IOStream s;
    unsigned char back[DATA_BYTES + 100];
    INT32 done = 0, piece = 777;

    CHECK(IOopen(&s, name, NULL, 1) == 0);
    while (done < DATA_BYTES) {
        INT32 n = DATA_BYTES - done < piece ? DATA_BYTES - done : piece;
        CHECK(IOwrite(&s, data + done, n) == n);
        done += n;
    }
    CHECK(IOtell(&s) == DATA_BYTES);
    CHECK(IOclose(&s) == 0);

    CHECK(IOopen(&s, name, NULL, 0) == 0);
    CHECK(IOseek(&s, 0, 2) == DATA_BYTES);
    CHECK(IOseek(&s, 4321, 0) == 4321);
    CHECK(IOgetc(&s) == data[4321]);
    CHECK(IOseek(&s, -22, 1) == 4300);
    CHECK(IOread(&s, back, 100) == 100 && memcmp(back, data + 4300, 100) == 0);
    CHECK(IOseek(&s, 0, 0) == 0);
    CHECK(IOread(&s, back, sizeof back) == DATA_BYTES);
    CHECK(memcmp(back, data, DATA_BYTES) == 0);
    CHECK(IOgetc(&s) == -1);
    CHECK(IOclose(&s) == 0);
}

static void test_ram_file(void) {
    RamFile *file = AllocRamFile(0);
    char name[64];
    IOStream s;

    CHECK(file != NULL);
    snprintf(name, sizeof name, "%s", GetRamFileName(file));
    CHECK(strncmp(name, "**RAM**", 7) == 0);
    CHECK(XlateRamFileName(name) == file);
    round_trip(name);
    CHECK(memcmp(GetRamFileBuffer(file), data, DATA_BYTES) == 0);
    CHECK(RFseek(file, 0, 2) == DATA_BYTES);
    FreeRamFile(file);

    /* A freed file's name, or a made-up number, opens nothing. */
    CHECK(IOopen(&s, name, NULL, 0) == -1);
    CHECK(IOopen(&s, "**RAM**4096", NULL, 1) == -1);
    CHECK(IOopen(&s, "**RAM**140737488355328", NULL, 0) == -1);
    CHECK(IOgetc(&s) == -1);
    CHECK(IOread(&s, name, 4) == 0);
}

static void test_disk_file(void) {
    char path[64];
    IOStream s;

    snprintf(path, sizeof path, "capi_stream_%ld.bin", (long)getpid());
    round_trip(path);
    CHECK(IOdelete(path) == 0);
    CHECK(IOdelete(path) == 27);
    CHECK(IOopen(&s, path, NULL, 0) == -1);
}

static int calls;
static void *last_record;
static INT16 last_id, last_class;
static INT32 last_line;
static char last_module[32];

static void on_error(void *record, INT16 id, INT16 cls, void *object, const char *module,
                     INT32 line) {
    (void)object;
    ++calls;
    last_record = record;
    last_id = id;
    last_class = cls;
    last_line = line;
    snprintf(last_module, sizeof last_module, "%s", module);
}

static void test_error_callback(void) {
    CHECK(SetErrorCallBack(on_error) == 0);
    CHECK(xReportError(NULL, 1111, 1, NULL, "capi", 42) == 0);
    CHECK(calls == 1 && last_record == NULL && last_id == 1111 && last_class == 1);
    CHECK(last_line == 42 && strcmp(last_module, "capi") == 0);
    CHECK(xReportError(NULL, 1537, 2, NULL, "capi", 43) == 0);
    CHECK(calls == 2 && last_id == 1537 && last_class == 2);
    SetErrorCallBack(NULL);
    xReportError(NULL, 8, 1, NULL, "capi", 44);
    CHECK(calls == 2);
}

static int value_calls;

static INT16 host_value(INT16 row, INT16 column, REAL *value, void *context) {
    (void)context;
    ++value_calls;
    *value = row * 10 + column;
    return 1;
}

/* A graph through the public header alone: allocate, bind, size, choose a
 * chart, read back and free. */
static void test_graph(void) {
    Graph *graph = AllocGraphPtr();
    GraphDataInfo info, back;
    INT16 sizes[MD_MAX_LEVELS] = {4, 3};
    INT16 family = -1, entry = -1, index = -1;
    REAL w = 0, h = 0;
    char name[16];

    CHECK(graph != NULL);
    if (!graph) return;
    CHECK(strcmp(GetGraphTypeName(graph), "Bars") == 0);
    CHECK(GetGraphTypeIndex(graph) == 18);
    CHECK(GetRiserDetNodeLimit(graph) == 512);
    CHECK(GetGraphDocSize(graph, &w, &h) == 0 && w == 10160.0 && h == 7620.0);
    CHECK(SetGraphDocSize(graph, 1.5, 2.5) == 0);
    CHECK(GetGraphDocSize(graph, &w, &h) == 0 && w == 1.5 && h == 2.5);
    CHECK(SetRiserDetNodeLimit(graph, 5000) == 5000);

    memset(&info, 0, sizeof info);
    info.pfnValue = host_value;
    info.nRows = 3;
    info.nColumns = 4;
    info.nPages = 1;
    info.nNestedLevels = 2;
    info.pLevelSizes = sizes;
    CHECK(SetGraphDataInfo(graph, &info) == 0); /* no page callback */
    sizes[0] = 9;
    CHECK(GetGraphDataInfo(graph, &back) == 0);
    CHECK(back.nRows == 3 && back.nColumns == 4 && back.pfnValue == host_value);
    CHECK(back.pLevelSizes != NULL && back.pLevelSizes != sizes && back.pLevelSizes[0] == 4);
    CHECK(SetGraphDataInfo(graph, &back) == 0);

    CHECK(SetGraphPresetType(graph, 4, 0) == 1);
    CHECK(GetGraphType(graph, &index, name) == 0 && index == 38 && strcmp(name, "Pie") == 0);
    CHECK(GetGraphPresetType(graph, &family, &entry) == 1 && family == 4 && entry == 0);
    CHECK(Is2DPie(index) == 1);
    CHECK(SetGraphPresetType(graph, 9, 0) == 0);
    CHECK(strcmp(GetGraphTypeNameFromIndex(49), "UnknownGraphType") == 0);
    CHECK(value_calls == 0);
    FreeGraphPtr(graph);
}

/* A report chart's start: install the host's data, count the series and
 * groups it shows, make risers for them, and ask whether it can be drawn. */
static void test_risers(void) {
    Graph *graph = AllocGraphPtr();
    GraphDataInfo info;
    INT16 series = -1, groups = -1;
    char label[VDM_TEXT_BYTES];

    CHECK(graph != NULL);
    if (!graph) return;
    memset(&info, 0, sizeof info);
    info.pfnValue = host_value;
    info.nRows = 3;
    info.nColumns = 5;
    info.nPages = 1;
    SetGraphDataInfo(graph, &info);
    CHECK(GetSGCount(graph, 1, &series, &groups) == 0 && series == 3 && groups == 5);
    CHECK(CreateRisers(graph, groups) == 0);
    series = groups = -1;
    CHECK(GetSGCount(graph, 0, &series, &groups) == 0 && series == 3 && groups == 5);
    CHECK(IsSeriesLegal(graph, 2) == 1 && IsSeriesLegal(graph, 3) == 0);
    CHECK(IsGroupLegal(graph, 4) == 1 && IsGroupLegal(graph, 5) == 0);
    CHECK(AccGraphDataStatus(graph) == 0);
    /* no string callback: the label is empty, the binding fine */
    CHECK(GetSeriesHeaderString(graph, 1, label) == 0 && label[0] == '\0');
    FreeGraphPtr(graph);
}

/* A host fills the 42-byte request and reads the scale back. */
static void test_determine_scale(void) {
    ScaleRequest r;
    CHECK(sizeof r == 42 && offsetof(ScaleRequest, fAxisMin) == 26);
    memset(&r, 0, sizeof r);
    r.fDataMin = -37.0;
    r.fDataMax = 52.0;
    CHECK(DetermineScale(&r) == 0);
    CHECK(r.nResultDivisions == 4 && r.fAxisMin == -40.0 && r.fAxisMax == 60.0);
    r.bLog = 1;
    r.fDataMin = -3.0;
    CHECK(DetermineScale(&r) == 517 && r.nResultDivisions == 0 && r.fAxisMin == -3.0);
}

/* The converter's use of a draw environment, and the packed geometry
 * records as a C host lays them out. */
static void test_draw_environment(void) {
    DrawEnvironment *env = AllocDrawEnvPtr(NULL, 0);
    Rect32 dest = {0, 0, 639, 479}, r = {-16383, 16383, 0, 0};
    void *port = NULL;
    INT16 kind = -1;
    CHECK(sizeof(SliceInfo) == 62 && sizeof(CrustInfo) == 36 && sizeof(WedgeInfo) == 52);
    CHECK(env != NULL);
    if (!env) return;
    CHECK(DESetDestRect(env, &dest) == 0);
    memset(&dest, 0, sizeof dest);
    CHECK(DEGetDestRect(env, &dest) == 0 && dest.right == 639 && dest.bottom == 479);
    vdRect(env, &r);
    CHECK(r.left == 0 && r.top == 0 && r.right == 319 && r.bottom == 239);
    CHECK(dvScaleHeight(env, 12) == 821 && vdScaleHeight(env, -100) == -1);
    CHECK(DESetPortInfo(env, NULL, 6) == 10);
    CHECK(DEGetPortInfo(env, &port, &kind) == 0 && kind == 0);
    CHECK(DrawBegin(env) == 0 && DrawEnd(env) == 0);
    CHECK(DEForceDetNodes(env) == 0);
    CHECK(FreeDrawEnvPtr(env) == 0 && FreeDrawEnvPtr(NULL) == 7);
}

/* Every name of the engine's one empty operation answers 0; grouping and
 * palettes answer 9 (not available). */
static void test_empty_operations(void) {
    DrawEnvironment *env = AllocDrawEnvPtr(NULL, 0);
    DetNodeRef ref;
    Graph *graph = AllocGraphPtr();
    CHECK(env != NULL && graph != NULL);
    if (!env || !graph) return;
    CHECK(CLIP_DeleteRgn(env) == 0 && CLIP_Pop(env) == 0 && CLIP_Push(env) == 0);
    CHECK(CheckEnterKey() == 0 && CheckEscKey() == 0 && CreatePictureAnode(graph) == 0);
    CHECK(DEClearDPMode(env) == 0 && DEForceDetNodes(env) == 0 && DESetDPMode(env, 1) == 0);
    CHECK(DESetUpdateRGN(env, NULL) == 0 && DoGIFExportUsingWin(graph, env) == 0);
    CHECK(FVZF_ReadGraph(graph) == 0 && FVZF_WriteGraph(graph) == 0);
    CHECK(Function2D(graph, 1) == 0 && FunctionPie(graph, 1) == 0);
    CHECK(GetGraphRowColPageData(graph, 0, 0) == 0 && Histogram(graph) == 0 && InitDraw() == 0);
    CHECK(NOP_DrawCharacter(env, 0, 0, 65) == 0 && NOP_DrawExtText(env, 0, 0) == 0);
    CHECK(NOP_GenericFunction(env) == 0 && NOP_SetAreaColors(env, NULL) == 0 && NOP_SetFont(env, NULL) == 0);
    CHECK(NOP_SetFontColors(env, NULL) == 0 && NOP_SetLineColors(env, NULL) == 0);
    CHECK(ResetEditBins(graph) == 0 && SDM_GenericFunction(env) == 0 && SizeToPicture(graph) == 0);
    CHECK(ThumbWIN_GetThumbnailFromGraph(graph) == 0 && ThumbWIN_LoadPICTData(NULL) == 0);
    CHECK(ThumbWIN_LoadThumbnail(NULL) == 0 && ThumbWIN_UpdateInGraph(graph) == 0);
    CHECK(_SetGraphRowColPageData(graph, 0, 0, NULL) == 0);
    CHECK(Select_Group(NULL) == 9 && Select_UnGroup(NULL) == 9);
    CHECK(DEGetPalette(env) == 9 && DESetPalette(env) == 9);

    /* Nothing was drawn: no node, and an empty reference. */
    CHECK(GetDetNode(graph, -3, -3, -3, 0, &ref) == 0 && ref.offset == 0);
    CHECK(UnlockDetNodeRef(&ref) == 1792 && LockDetNodeRef(&ref) == NULL);
    FreeGraphPtr(graph);
    CHECK(FreeDrawEnvPtr(env) == 0);
}

/* Host data for the exports: two series over three groups. */
static INT16 export_value(INT16 row, INT16 column, REAL *value, void *context) {
    (void)context;
    *value = row * 10.0 + column + 1.0;
    return 1;
}

/* A graph of the given type bound to the export data; NULL when it cannot
 * be made. */
static Graph *export_graph(const char *type, GraphDataInfo *info) {
    Graph *graph = AllocGraphPtr();
    CHECK(graph != NULL);
    if (!graph) return NULL;
    memset(info, 0, sizeof *info);
    info->pfnValue = export_value;
    info->nPages = 1;
    info->nRows = 2;
    info->nColumns = 3;
    CHECK(SetGraphType(graph, GetGraphTypeIndexFromName(type), type) == 0);
    CHECK(SetGraphDataInfo(graph, info) == 0);
    return graph;
}

static int save(const char *dir, const char *name, const void *bytes, INT32 n) {
    char path[1024];
    FILE *f;
    int ok;
    snprintf(path, sizeof path, "%s/%s", dir, name);
    f = fopen(path, "wb");
    if (!f) return 0;
    ok = fwrite(bytes, 1, (size_t)n, f) == (size_t)n;
    return fclose(f) == 0 && ok;
}

/* Exports a graph with host data to files, a RAM file and a memory block,
 * all into `dir` (where a PIL check opens them). */
static void test_exports(const char *dir) {
    char gif[1024], bmp[1024], missing[1024];
    GraphDataInfo info;
    RamFile *ram = NULL;
    INT32 count = 0;
    void *block = NULL;
    Graph *graph = export_graph("Bars", &info);
    if (!graph) return;
    snprintf(gif, sizeof gif, "%s/capi.gif", dir);
    snprintf(bmp, sizeof bmp, "%s/capi.bmp", dir);
    snprintf(missing, sizeof missing, "%s/no/such/dir.gif", dir);
    CHECK(ExportGIF(graph, gif, 120, 90, 0, 1, NULL, 1) == 0);
    CHECK(ExportBMP(graph, bmp, 121, 90) == 0);
    CHECK(ExportBMPtoRamFile(graph, &ram, &count, 64, 48, 1) == 0 && ram != NULL);
    if (ram) {
        /* The colour table holds the image's colours (the bars' ones too). */
        const BYTE *b = (const BYTE *)GetRamFileBuffer(ram);
        const INT32 colours = b[46] | b[47] << 8 | b[48] << 16 | b[49] << 24;
        CHECK(colours >= 1 && colours <= 256);
        CHECK(count == 54 + 4 * colours + 64 * 48);
        CHECK(save(dir, "capi_ram.bmp", GetRamFileBuffer(ram), count));
        FreeRamFile(ram);
    }
    CHECK(ExportGIFtoMemory(graph, &block, &count, 50, 40, 1, 0, GetDefaultPalette(), 0) == 0 && block != NULL);
    if (block) {
        CHECK(save(dir, "capi_mem.gif", block, count));
        _FreePtr(block, "capi", __LINE__);
    }
    CHECK(ExportGIF(graph, gif, 0, 90, 0, 0, NULL, 1) == 10);
    CHECK(ExportGIF(graph, missing, 10, 10, 0, 0, NULL, 1) == 21);
    CHECK(access(missing, F_OK) != 0);
    FreeGraphPtr(graph);
}

/* A host's chart file: a line chart fed with data is exported, saved, reloaded into a new
 * graph bound to the same data and saved again; both saves are the same
 * bytes, and so is a clone's. */
static void test_chart_file(const char *dir) {
    static unsigned char first[1 << 16], second[1 << 16];
    char path[1024], again[1024], cloned[1024], text[32];
    GraphDataInfo info;
    Graph *graph = export_graph("Lines", &info), *reloaded = AllocGraphPtr(), *clone = NULL;
    long n1, n2;
    CHECK(reloaded != NULL);
    if (!graph || !reloaded) {
        FreeGraphPtr(graph);
        FreeGraphPtr(reloaded);
        return;
    }
    snprintf(path, sizeof path, "%s/capi_lines.gif", dir);
    CHECK(ExportGIF(graph, path, 120, 90, 0, 1, NULL, 1) == 0);
    snprintf(path, sizeof path, "%s/capi_lines.bmp", dir);
    CHECK(ExportBMP(graph, path, 120, 90) == 0);
    snprintf(path, sizeof path, "%s/capi.tgf", dir);
    snprintf(again, sizeof again, "%s/capi_again.tgf", dir);
    snprintf(cloned, sizeof cloned, "%s/capi_clone.tgf", dir);
    /* A load ends with PostInitLook; a graph made here gets it once so that
     * it is what its own file loads as. */
    CHECK(PostInitLook(graph) == 0);
    CHECK(Save_TIFFGraph(graph, 255, 1, 0, path) == 0);
    CHECK(SetGraphDataInfo(reloaded, &info) == 0);
    CHECK(Load_TIFFGraph(reloaded, 255, path) == 0);
    CHECK(strcmp(GetGraphTypeName(reloaded), "Lines") == 0);
    CHECK(Save_TIFFGraph(reloaded, 255, 1, 0, again) == 0);
    n1 = read_file(path, first, sizeof first);
    n2 = read_file(again, second, sizeof second);
    CHECK(n1 > 256 && n1 < (long)sizeof first);
    CHECK(n1 == n2 && memcmp(first, second, (size_t)n1) == 0);

    clone = Clone_TIFFGraph(graph);
    CHECK(clone != NULL);
    if (clone) {
        CHECK(Save_TIFFGraph(clone, 255, 1, 0, cloned) == 0);
        CHECK(read_file(cloned, second, sizeof second) == n1 && memcmp(first, second, (size_t)n1) == 0);
        FreeGraphPtr(clone);
    }
    /* Saved without a description: an empty one, read by path. */
    strcpy(text, "untouched");
    CHECK(ThumbWIN_LoadDescription(path, text, sizeof text) == 0 && text[0] == '\0');
    snprintf(again, sizeof again, "%s/no/such/dir.tgf", dir);
    CHECK(Save_TIFFGraph(graph, 255, 1, 0, again) != 0 && access(again, F_OK) != 0);
    CHECK(Load_TIFFGraph(reloaded, 255, again) == -1);
    FreeGraphPtr(reloaded);
    FreeGraphPtr(graph);
}

/* Looks set and read by attribute code: the title's rectangle, a series
 * colour and the chart kind. */
static void test_attributes(void) {
    Graph *graph = AllocGraphPtr();
    INT16 title[4] = {-1000, 16000, 1000, 15000}, box[4] = {0, 0, 0, 0};
    INT16 colour[4] = {0, 65535 - 65536, 0, 4096}, colourBack[4] = {0, 0, 0, 0};
    INT16 preset[2] = {4, 0}, presetBack[2] = {-1, -1}, bad[4] = {9, 0, 0, 0};
    INT16 index = -1;
    char name[16];

    CHECK(graph != NULL);
    if (!graph) return;
    CHECK(GetAttrSize(494) == 8 && GetAttrSize(450) == 8 && GetAttrSize(484) == 4);
    CHECK(SetGraphAttr(graph, 1, 5, -3, -3, 494, title) == 1);
    CHECK(GetGraphAttrSL(graph, NULL, 494, box) == 1);
    CHECK(memcmp(box, title, sizeof box) == 0);
    CHECK(SetGraphAttrSL(graph, NULL, 450, colour) == 1);
    CHECK(GetGraphAttr(graph, 1, 2, -3, -3, 456, colourBack) == 1);
    CHECK(memcmp(colourBack, colour, sizeof colour) == 0);
    CHECK(SetGraphAttrSL(graph, NULL, 450, bad) == 0); /* no such series colour */
    CHECK(SetGraphAttrSL(graph, NULL, 484, preset) == 1);
    CHECK(GetGraphType(graph, &index, name) == 0 && index == 38);
    CHECK(GetGraphAttrSL(graph, NULL, 484, presetBack) == 1);
    CHECK(presetBack[0] == 4 && presetBack[1] == 0);
    FreeGraphPtr(graph);
}

int main(int argc, char **argv) {
    int i;
    for (i = 0; i < DATA_BYTES; ++i) data[i] = (unsigned char)((i * 7 + i / 256) % 251);
    test_ram_file();
    test_disk_file();
    test_error_callback();
    test_graph();
    test_attributes();
    test_risers();
    test_determine_scale();
    test_draw_environment();
    test_empty_operations();
    if (argc > 1) {
        test_exports(argv[1]);
        test_chart_file(argv[1]);
    } else {
        char dir[] = "/tmp/capi_exportXXXXXX";
        const char *names[] = {"capi.gif", "capi.bmp", "capi_ram.bmp", "capi_mem.gif",
                               "capi.tgf", "capi_again.tgf", "capi_clone.tgf", "capi_lines.gif",
                               "capi_lines.bmp"};
        char path[64];
        int n;
        CHECK(mkdtemp(dir) != NULL);
        test_exports(dir);
        test_chart_file(dir);
        for (n = 0; n < 9; ++n) {
            snprintf(path, sizeof path, "%s/%s", dir, names[n]);
            remove(path);
        }
        rmdir(dir);
    }
    printf("capi: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
