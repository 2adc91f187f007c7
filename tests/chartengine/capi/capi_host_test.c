/* A host of the chart engine that knows only the public header: the pie
 * class's attribute procedures, chart files that must round trip a host's
 * own graphs (look settings, and data, titles and labels kept in the cell
 * store), per-series settings that name series past the records, and
 * candles whose open and close the data look switches on. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kx_vzsdk.h"

#include "capi_support.h"

/* ---- Pie attributes ----------------------------------------------------- */

/* The exported procedures answer as the attribute layer does for the same
 * codes: what one sets, the other reads. */
static void test_pie_attributes(void) {
    Graph *graph = AllocGraphPtr();
    INT16 v[4] = {0, 0, 0, 0}, back[4] = {0, 0, 0, 0};
    const INT16 margins[4] = {11, 22, 33, 44};
    CHECK(graph != NULL);
    if (!graph) return;

    v[0] = 370; /* a rotation beyond a turn is taken modulo 360 */
    CHECK(SetPieAttr(graph, 0, 0, 202, v) == 1);
    CHECK(GetPieAttr(graph, 0, 0, 202, back) == 1 && back[0] == 10);
    CHECK(GetGraphAttr(graph, 1, 9999, -3, -3, 202, back) == 1 && back[0] == 10);

    v[0] = 90; /* tilt 0..89 */
    CHECK(SetPieAttr(graph, 0, 0, 210, v) == 10);
    v[0] = 45;
    CHECK(SetGraphAttr(graph, 1, 9999, -3, -3, 210, v) == 1);
    CHECK(GetPieAttr(graph, 0, 0, 210, back) == 1 && back[0] == 45);

    v[0] = 7; /* depth is kept in tenths */
    CHECK(SetPieAttr(graph, 0, 0, 192, v) == 1);
    CHECK(GetPieAttr(graph, 0, 0, 192, back) == 1 && back[0] == 7);
    v[0] = -1;
    CHECK(SetPieAttr(graph, 0, 0, 192, v) == 10);

    memcpy(v, margins, sizeof v);
    CHECK(SetPieAttr(graph, 0, 0, 200, v) == 1);
    memset(back, 0, sizeof back);
    CHECK(GetPieAttr(graph, 0, 0, 200, back) == 1 && memcmp(back, margins, sizeof back) == 0);

    /* A series far outside the graph, and codes that are not the pie's. */
    v[0] = 3000;
    v[1] = 1;
    CHECK(SetPieAttr(graph, 0, 0, 204, v) == 17);
    CHECK(GetPieAttr(graph, 0, 0, 11, back) == 0);
    CHECK(GetPieAttr(graph, 0, 0, 209, back) == 0);
    CHECK(GetPieAttr(NULL, 0, 0, 202, back) == 0);
    FreeGraphPtr(graph);
}

/* ---- Chart files -------------------------------------------------------- */

static char dir[] = "/tmp/capi_hostXXXXXX";

static const char *path_of(const char *name) {
    static char paths[8][256];
    static int next;
    char *p = paths[next++ % 8];
    snprintf(p, 256, "%s/%s", dir, name);
    return p;
}

static int same_files(const char *a, const char *b) {
    static unsigned char first[1 << 17], second[1 << 17];
    const long n1 = read_file(a, first, sizeof first), n2 = read_file(b, second, sizeof second);
    return n1 > 256 && n1 < (long)sizeof first && n1 == n2 && memcmp(first, second, (size_t)n1) == 0;
}

/* A look setting of a new graph (the gap between risers, code 11), saved as
 * a template with record terms; loaded into a new graph or cloned, it saves
 * as the same bytes once the new graph had its PostInitLook. */
static void test_template_round_trip(void) {
    Graph *made = AllocGraphPtr(), *renewed = AllocGraphPtr(), *loaded = AllocGraphPtr(), *clone = NULL;
    INT16 gap[4] = {40, 0, 0, 0}, back[4] = {0, 0, 0, 0};
    CHECK(made && renewed && loaded);
    if (!made || !renewed || !loaded) goto done;
    CHECK(SetGraphAttr(made, 1, 9999, -3, -3, 11, gap) == 1);
    CHECK(SetGraphAttr(renewed, 1, 9999, -3, -3, 11, gap) == 1);
    CHECK(PostInitLook(renewed) == 0);
    CHECK(Save_TIFFGraph(made, 223, 0, 1, path_of("made.tgf")) == 0);
    CHECK(Save_TIFFGraph(renewed, 223, 0, 1, path_of("renewed.tgf")) == 0);

    /* A load renews what PostInitLook renews, and nothing else. */
    CHECK(Load_TIFFGraph(loaded, 223, path_of("made.tgf")) == 0);
    CHECK(GetGraphAttr(loaded, 1, 9999, -3, -3, 11, back) == 1 && back[0] == 40);
    CHECK(Save_TIFFGraph(loaded, 223, 0, 1, path_of("loaded.tgf")) == 0);
    CHECK(same_files(path_of("renewed.tgf"), path_of("loaded.tgf")));

    clone = Clone_TIFFGraph(renewed);
    CHECK(clone != NULL);
    if (clone) {
        CHECK(Save_TIFFGraph(clone, 223, 0, 1, path_of("clone.tgf")) == 0);
        CHECK(same_files(path_of("renewed.tgf"), path_of("clone.tgf")));
    }
done:
    FreeGraphPtr(clone);
    FreeGraphPtr(loaded);
    FreeGraphPtr(renewed);
    FreeGraphPtr(made);
}

/* The host's data: two series over three groups, labelled, titled "T". */
static INT16 host_value(INT16 row, INT16 column, REAL *value, void *context) {
    (void)context;
    *value = row * 10.0 + column + 1.0;
    return 1;
}

static INT16 host_string(INT16 column, INT16 row, char *text, INT16 size, void *context) {
    (void)context;
    snprintf(text, (size_t)size, row < 0 ? "G%d" : "S%d", row < 0 ? column : row);
    return 1;
}

static INT16 host_summary(INT16 index, char *text, INT16 size, void *context) {
    (void)context;
    snprintf(text, (size_t)size, "%s", index == 0 ? "T" : "");
    return 1;
}

static void host_info(GraphDataInfo *info, INT16 transfer, int callbacks) {
    memset(info, 0, sizeof *info);
    if (callbacks) {
        info->pfnValue = host_value;
        info->pfnString = host_string;
        info->pfnSummary = host_summary;
    }
    info->nPages = 1;
    info->nRows = 2;
    info->nColumns = 3;
    info->nTransferCount = transfer;
}

/* A BMP export read back as colours: the RGB of every pixel, row by row
 * from the top. Returns the pixel count, 0 when the file is not as
 * written. */
static long bmp_pixels(Graph *graph, INT16 width, INT16 height, unsigned long *out) {
    RamFile *ram = NULL;
    INT32 count = 0;
    long n = 0;
    if (ExportBMPtoRamFile(graph, &ram, &count, width, height, 1) != 0 || !ram) return 0;
    {
        const BYTE *b = (const BYTE *)GetRamFileBuffer(ram);
        const long offset = b[10] | b[11] << 8 | b[12] << 16 | (long)b[13] << 24;
        const long w = b[18] | b[19] << 8, h = b[22] | b[23] << 8;
        const long colours = b[46] | b[47] << 8;
        long x, y;
        if (b[28] == 8 && w == width && h == height && offset + w * h <= count && 54 + 4 * colours <= offset) {
            for (y = 0; y < h; ++y)
                for (x = 0; x < w; ++x) {
                    const BYTE index = b[offset + (h - 1 - y) * w + x];
                    const BYTE *c = b + 54 + 4 * index;
                    out[n++] = (unsigned long)c[2] << 16 | (unsigned long)c[1] << 8 | c[0];
                }
        }
    }
    FreeRamFile(ram);
    return n;
}

static int distinct_colours(const unsigned long *pixels, long n) {
    unsigned long seen[8];
    int k = 0, i;
    long p;
    for (p = 0; p < n && k < 8; ++p) {
        for (i = 0; i < k && seen[i] != pixels[p]; ++i) continue;
        if (i == k) seen[k++] = pixels[p];
    }
    return k;
}

/* A host graph whose data are copied into the cell store: its file carries
 * the title, labels and values; a graph that reads its cell store loads
 * them, draws the same picture and saves the same bytes. */
static void test_data_sheet_round_trip(void) {
    enum { W = 160, H = 120 };
    static unsigned long drawn[W * H], redrawn[W * H];
    GraphDataInfo info, store;
    Graph *graph = AllocGraphPtr(), *loaded = AllocGraphPtr(), *clone = NULL;
    char text[VDM_TEXT_BYTES];
    REAL value = -1.0;
    long n;
    CHECK(graph && loaded);
    if (!graph || !loaded) goto done;
    host_info(&info, 1, 1);
    CHECK(PostInitLook(graph) == 0);
    SetGraphDataInfo(graph, &info);
    CHECK(GetGraphTitle(graph, text) && strcmp(text, "T") == 0);
    CHECK(Save_TIFFGraph(graph, 255, 0, 1, path_of("sheet.tgf")) == 0);

    host_info(&store, 1, 0);
    SetGraphDataInfo(loaded, &store);
    CHECK(Load_TIFFGraph(loaded, 255, path_of("sheet.tgf")) == 0);
    CHECK(GetGraphTitle(loaded, text) && strcmp(text, "T") == 0);
    CHECK(GetGraphSeriesLabel(loaded, 1, text) && strcmp(text, "S1") == 0);
    CHECK(GetGraphGroupsLabel(loaded, 2, text) && strcmp(text, "G2") == 0);
    CHECK(GetGraphRowColData(loaded, 1, 2, &value) == 1 && value == 13.0);
    CHECK(Save_TIFFGraph(loaded, 255, 0, 1, path_of("sheet_again.tgf")) == 0);
    CHECK(same_files(path_of("sheet.tgf"), path_of("sheet_again.tgf")));

    clone = Clone_TIFFGraph(graph);
    CHECK(clone != NULL);
    if (clone) {
        CHECK(GetGraphTitle(clone, text) && strcmp(text, "T") == 0);
        CHECK(Save_TIFFGraph(clone, 255, 0, 1, path_of("sheet_clone.tgf")) == 0);
        CHECK(same_files(path_of("sheet.tgf"), path_of("sheet_clone.tgf")));
    }

    /* The same risers in the same places: pixel by pixel, and more than a
     * background. (Drawing lays the axes out in the graph: the files above
     * are of graphs not drawn yet.) */
    n = bmp_pixels(graph, W, H, drawn);
    CHECK(n == W * H && distinct_colours(drawn, n) >= 2);
    CHECK(bmp_pixels(loaded, W, H, redrawn) == n && memcmp(drawn, redrawn, sizeof drawn) == 0);

done:
    FreeGraphPtr(clone);
    FreeGraphPtr(loaded);
    FreeGraphPtr(graph);
}

/* Data given through callbacks alone are not the graph's: its file has no
 * values and no title to give back (what a host sets is in the header). */
static void test_callback_data_stay_with_the_host(void) {
    GraphDataInfo info, store;
    Graph *graph = AllocGraphPtr(), *loaded = AllocGraphPtr();
    char text[VDM_TEXT_BYTES];
    REAL value = -1.0;
    CHECK(graph && loaded);
    if (!graph || !loaded) goto done;
    host_info(&info, 0, 1);
    SetGraphDataInfo(graph, &info);
    CHECK(Save_TIFFGraph(graph, 255, 0, 1, path_of("host.tgf")) == 0);
    host_info(&store, 1, 0);
    SetGraphDataInfo(loaded, &store);
    CHECK(Load_TIFFGraph(loaded, 255, path_of("host.tgf")) == 0);
    GetGraphTitle(loaded, text);
    CHECK(text[0] == '\0');
    CHECK(GetGraphRowColData(loaded, 1, 2, &value) == 0);
done:
    FreeGraphPtr(loaded);
    FreeGraphPtr(graph);
}

/* ---- Candles: where a point's values lie ------------------------------- */

/* Two series of candles over three periods, each series four rows down
 * the host's sheet: high, low, open, close. Rising and falling candles
 * alternate. */
enum { STOCK_SERIES = 2, STOCK_PERIODS = 3, STOCK_ITEMS = 4, CANDLE = 350 };

static INT16 stock_value(INT16 row, INT16 column, REAL *value, void *context) {
    const REAL base = 20.0 * (row / STOCK_ITEMS) + 5.0 * column;
    const int rising = (row / STOCK_ITEMS + column) % 2 == 0;
    const REAL items[STOCK_ITEMS] = {base + 40.0, base, base + (rising ? 10.0 : 30.0), base + (rising ? 30.0 : 10.0)};
    (void)context;
    if (row < 0 || row >= STOCK_SERIES * STOCK_ITEMS || column < 0 || column >= STOCK_PERIODS) return 0;
    *value = items[row % STOCK_ITEMS];
    return 1;
}

static Graph *stock_graph(void) {
    Graph *graph = AllocGraphPtr();
    GraphDataInfo info;
    const INT16 type = GetGraphTypeIndexFromName("VJapaneseStock");
    if (!graph) return NULL;
    host_info(&info, 0, 1);
    info.pfnValue = stock_value;
    info.nRows = STOCK_SERIES * STOCK_ITEMS;
    info.nColumns = STOCK_PERIODS;
    if (SetGraphType(graph, type, "VJapaneseStock") != 0 || SetGraphDataInfo(graph, &info) != 0) {
        FreeGraphPtr(graph);
        return NULL;
    }
    return graph;
}

/* A chart file of two data-look records and nothing else: the format
 * variant (3036) and items down rows (3031), little-endian, no record
 * terms. */
static int write_data_look_file(const char *path, INT16 variant, INT16 down) {
    static const char *const fields[] = {"2", "3", "2", "1", "0", "223"};
    unsigned char file[256 + 12];
    const INT16 records[6] = {3036, 2, variant, 3031, 2, down};
    FILE *f;
    size_t i;
    int ok;
    memset(file, 0, sizeof file);
    memcpy(file, "TIFFGRAPH", 10);
    for (i = 0; i < 6; ++i) memcpy(file + 10 + 4 * i, fields[i], strlen(fields[i]));
    memcpy(file + 34, "Future Use Guys", 15);
    for (i = 0; i < 6; ++i) {
        file[256 + 2 * i] = (unsigned char)(records[i] & 0xFF);
        file[257 + 2 * i] = (unsigned char)((records[i] >> 8) & 0xFF);
    }
    f = fopen(path, "wb");
    if (!f) return 0;
    ok = fwrite(file, 1, sizeof file, f) == sizeof file;
    return fclose(f) == 0 && ok;
}

static int count_nodes(Graph *graph, INT16 objectId) {
    DetNodeRef ref;
    int n = 0;
    INT16 found;
    memset(&ref, 0, sizeof ref);
    for (found = GetDetNode(graph, objectId, -3, -3, 0, &ref); found == 1;
         found = GetNextDetNode(graph, objectId, -3, -3, 0, &ref))
        ++n;
    return n;
}

/* The format variant that switches open and close on (3: high, low, open,
 * close), and the items running down rows, set by code (16, or 266 of the
 * 3D class, and 17) or loaded from a chart file, reach the binding: the
 * sheet holds two series of three candles, each drawn, the same pixels
 * whichever way they were set. Without them the chart has eight series of
 * high and low only and draws no candle. */
static void test_candles_from_the_data_look(void) {
    enum { W = 200, H = 150 };
    static unsigned long first[W * H], pixels[W * H];
    static const struct {
        const char *how;
        INT16 variantCode; /* 0: from a chart file */
        INT16 variant, down;
        INT16 series, groups;
        int candles;
    } cases[] = {
        {"codes 16 and 17", 16, 3, 1, STOCK_SERIES, STOCK_PERIODS, STOCK_SERIES * STOCK_PERIODS},
        {"codes 266 and 17", 266, 3, 1, STOCK_SERIES, STOCK_PERIODS, STOCK_SERIES * STOCK_PERIODS},
        {"chart file", 0, 3, 1, STOCK_SERIES, STOCK_PERIODS, STOCK_SERIES * STOCK_PERIODS},
        {"variant 1: high and low only", 16, 1, 1, STOCK_SERIES * 2, STOCK_PERIODS, 0},
        {"nothing set", -1, 0, 0, STOCK_SERIES * STOCK_ITEMS, STOCK_PERIODS, 0},
    };
    size_t i;
    long drawn = 0;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const char *how = cases[i].how;
        Graph *graph = stock_graph();
        DrawEnvironment *env = AllocDrawEnvPtr(NULL, 0);
        Rect32 dest = {0, 0, W - 1, H - 1};
        INT16 variant = cases[i].variant, down = cases[i].down, back = -1, series = -1, groups = -1;
        check(graph && env, how, __LINE__);
        if (!graph || !env) {
            FreeDrawEnvPtr(env);
            FreeGraphPtr(graph);
            continue;
        }
        if (cases[i].variantCode > 0) {
            check(SetGraphAttr(graph, 1, 9999, -3, -3, cases[i].variantCode, &variant) == 1, how, __LINE__);
            check(SetGraphAttr(graph, 1, 9999, -3, -3, 17, &down) == 1, how, __LINE__);
        } else if (cases[i].variantCode == 0) {
            check(write_data_look_file(path_of("data_look.tgf"), variant, down), how, __LINE__);
            check(Load_TIFFGraph(graph, 223, path_of("data_look.tgf")) == 0, how, __LINE__);
        }
        check(GetGraphAttr(graph, 1, 9999, -3, -3, 16, &back) == 1 && back == variant, how, __LINE__);
        check(GetGraphAttr(graph, 1, 9999, -3, -3, 17, &back) == 1 && back == down, how, __LINE__);
        check((GetDataPointFormat(graph, 2) != 0) == (variant == 3), how, __LINE__);
        GetSGCount(graph, 1, &series, &groups);
        check(series == cases[i].series && groups == cases[i].groups, how, __LINE__);
        DESetDestRect(env, &dest);
        DryRunTheGraph(env, graph, 1, 1, 0);
        check(count_nodes(graph, CANDLE) == cases[i].candles, how, __LINE__);
        if (cases[i].candles) {
            const long n = bmp_pixels(graph, W, H, drawn ? pixels : first);
            check(n == W * H, how, __LINE__);
            if (drawn) check(n == drawn && memcmp(first, pixels, sizeof first) == 0, how, __LINE__);
            else drawn = n;
        }
        FreeDrawEnvPtr(env);
        FreeGraphPtr(graph);
    }
}

/* ---- Per-series settings past the records ------------------------------- */

/* A graph of three series bound to its data by a dry run (which makes the
 * per-series records), then turned into the preset's type. */
static Graph *bound_graph(INT16 family, INT16 entry) {
    Graph *graph = AllocGraphPtr();
    DrawEnvironment *env = AllocDrawEnvPtr(NULL, 0);
    GraphDataInfo info;
    Rect32 dest = {0, 0, 199, 149};
    if (!graph || !env) {
        FreeDrawEnvPtr(env);
        FreeGraphPtr(graph);
        return NULL;
    }
    host_info(&info, 0, 1);
    info.nRows = 3;
    SetGraphDataInfo(graph, &info);
    DESetDestRect(env, &dest);
    DryRunTheGraph(env, graph, 1, 1, 0);
    FreeDrawEnvPtr(env);
    if (SetGraphPresetType(graph, family, entry) != 1) {
        FreeGraphPtr(graph);
        return NULL;
    }
    return graph;
}

/* A colour ramp (448) longer than the series records does not make a series
 * past the records legal: a per-series setting (97, the series line; 45 for
 * all series at once) names only series that have a record. The text chart
 * (type 45) takes its series range from the ramp, within the records. */
static void test_series_settings_past_the_records(void) {
    static const struct {
        INT16 family, entry, type, ramp, series;
        int kept; /* whether a setting of that series is kept */
    } cases[] = {
        {5, 1, 43, 30000, 20000, 0}, /* SpecMapCell: the records rule */
        {5, 1, 43, 30000, 2, 1},
        {7, 0, 45, 30000, 20000, 0}, /* Text: the ramp, within the records */
        {7, 0, 45, 30000, 2, 1},
        {7, 0, 45, 2, 1, 1},
        {7, 0, 45, 2, 2, 0},         /* a record, but past the ramp */
        {2, 0, 18, 30000, 3, 0},     /* Bars */
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Graph *graph = bound_graph(cases[i].family, cases[i].entry);
        INT16 ramp = cases[i].ramp, on = 1, back = -7, all[2] = {-11, 9};
        char what[96];
        snprintf(what, sizeof what, "type %d, ramp %d, series %d", cases[i].type, ramp, cases[i].series);
        check(graph != NULL && GetGraphTypeIndex(graph) == cases[i].type, what, __LINE__);
        if (!graph) continue;
        check(SetGraphAttr(graph, 1, 9999, -3, -3, 448, &ramp) == 1, what, __LINE__);
        check(SetBarAttr(graph, cases[i].series, -3, 9999, 97, &on) == 1, what, __LINE__);
        check(GetBarAttr(graph, cases[i].series, -3, 9999, 97, &back) == 1, what, __LINE__);
        check(cases[i].kept ? back == 1 : back == -7, what, __LINE__);
        check(SetBarAttr(graph, -3, -3, 9999, 45, all) == 1, what, __LINE__);
        FreeGraphPtr(graph);
    }
}

int main(void) {
    const char *names[] = {"made.tgf", "renewed.tgf", "loaded.tgf", "clone.tgf", "sheet.tgf",
                           "sheet_again.tgf", "sheet_clone.tgf", "host.tgf", "data_look.tgf"};
    size_t i;
    test_pie_attributes();
    test_series_settings_past_the_records();
    if (!mkdtemp(dir)) {
        fprintf(stderr, "no scratch directory\n");
        return 1;
    }
    test_template_round_trip();
    test_data_sheet_round_trip();
    test_callback_data_stay_with_the_host();
    test_candles_from_the_data_look();
    for (i = 0; i < sizeof names / sizeof names[0]; ++i) remove(path_of(names[i]));
    rmdir(dir);
    printf("capi_host: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
