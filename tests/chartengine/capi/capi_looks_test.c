/* What a C host sees in its images: the colours series take, the dash of
 * a series line, the looks a 3D chart needs before it shows, and the
 * wireframe preview erasing itself. Images are read back by their pixels;
 * the port of the wireframe is the host's own libgd image. */
#include <gd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kx_vzsdk.h"

static int passed, failed;

static void check(int ok, const char *what, const char *detail) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        fprintf(stderr, "FAILED: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    }
}

#define CHECK(expr) check((expr) != 0, #expr, NULL)

typedef unsigned long Rgb; /* 0xRRGGBB */

enum { kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0x000000, kEngineGreen = 0x00FF40 };

/* ---- images ----------------------------------------------------------- */

/* An exported image as colours, row 0 at the top. */
typedef struct Picture {
    int width, height;
    Rgb *pixels;
} Picture;

static unsigned long le32(const BYTE *b) {
    return (unsigned long)b[0] | (unsigned long)b[1] << 8 | (unsigned long)b[2] << 16 | (unsigned long)b[3] << 24;
}

/* The graph exported as a BMP into a RAM file (no file header) and decoded;
 * width a multiple of 8. Pixels NULL when the export failed. */
static Picture export_picture(Graph *graph, int width, int height) {
    Picture p = {width, height, NULL};
    RamFile *ram = NULL;
    INT32 bytes = 0;
    const BYTE *b;
    unsigned long colours, x, y;
    if (ExportBMPtoRamFile(graph, &ram, &bytes, (INT16)width, (INT16)height, 0) != 0 || !ram) return p;
    b = (const BYTE *)GetRamFileBuffer(ram);
    colours = le32(b + 32);
    p.pixels = malloc(sizeof(Rgb) * (size_t)width * (size_t)height);
    if (p.pixels && (unsigned long)bytes == 40 + 4 * colours + (unsigned long)width * (unsigned long)height)
        for (y = 0; y < (unsigned long)height; ++y)
            for (x = 0; x < (unsigned long)width; ++x) {
                const BYTE index = b[40 + 4 * colours + ((unsigned long)height - 1 - y) * (unsigned long)width + x];
                const BYTE *e = b + 40 + 4 * (unsigned long)index;
                p.pixels[y * (unsigned long)width + x] = (Rgb)e[2] << 16 | (Rgb)e[1] << 8 | e[0];
            }
    else {
        free(p.pixels);
        p.pixels = NULL;
    }
    FreeRamFile(ram);
    return p;
}

static Rgb at(const Picture *p, int x, int y) { return p->pixels[(size_t)y * (size_t)p->width + (size_t)x]; }

static long count_of(const Picture *p, Rgb colour) {
    long n = 0, i;
    for (i = 0; p->pixels && i < (long)p->width * p->height; ++i) n += p->pixels[i] == colour;
    return n;
}

static int colour_count(const Picture *p) {
    Rgb seen[64];
    int n = 0, k;
    long i;
    for (i = 0; p->pixels && i < (long)p->width * p->height; ++i) {
        for (k = 0; k < n && seen[k] != p->pixels[i]; ++k) continue;
        if (k == n && n < 64) seen[n++] = p->pixels[i];
    }
    return n;
}

/* ---- graphs ----------------------------------------------------------- */

/* Host data: values[row * columns + column]. */
typedef struct Table {
    INT16 rows, columns;
    const REAL *values;
} Table;

static INT16 table_value(INT16 row, INT16 column, REAL *value, void *context) {
    const Table *t = (const Table *)context;
    if (row < 0 || row >= t->rows || column < 0 || column >= t->columns) return 0;
    *value = t->values[row * t->columns + column];
    return 1;
}

/* A new graph of a preset, bound to the table, with a look entry for every
 * series and group. */
static Graph *new_graph(INT16 family, INT16 entry, Table *table) {
    GraphDataInfo info;
    Graph *graph = AllocGraphPtr();
    if (!graph) return NULL;
    memset(&info, 0, sizeof info);
    info.pfnValue = table_value;
    info.pContext = table;
    info.nPages = 1;
    info.nRows = table->rows;
    info.nColumns = table->columns;
    if (SetGraphPresetType(graph, family, entry) != 1 || SetGraphDataInfo(graph, &info) != 0 ||
        CreateRisers(graph, table->rows > table->columns ? table->rows : table->columns) != 0) {
        FreeGraphPtr(graph);
        return NULL;
    }
    return graph;
}

static int set_series_colour(Graph *graph, INT16 series, Rgb rgb) {
    INT16 record[4];
    record[0] = series;
    record[1] = (INT16)((rgb >> 16 & 0xFF) * 0x101);
    record[2] = (INT16)((rgb >> 8 & 0xFF) * 0x101);
    record[3] = (INT16)((rgb & 0xFF) * 0x101);
    return SetGraphAttrSL(graph, NULL, 450, record) == 1;
}

static int set_word(Graph *graph, INT16 code, INT16 value) { return SetGraphAttrSL(graph, NULL, code, &value) == 1; }

/* ---- series colours at every point ------------------------------------ */

/* Scatter and radar charts of two series, series 0 red and series 1 blue;
 * the look entries the charts were not given keep the engine's default
 * fill (green). */
static void test_series_colours(void) {
    /* Scatter: two series of three points, X and Y column by column. */
    static const REAL xy[] = {1, 2, 3, 4, 5, 6, 1.5, 5, 3.5, 7, 5.5, 9};
    static const REAL radar[] = {3, 4, 5, 6, 5, 7, 8, 9, 8, 9};
    struct Case {
        const char *name;
        INT16 family, entry, rows, columns;
        const REAL *values;
        INT16 bySeries;
        int greenSeen; /* the default fill of the group colours shows */
    } cases[] = {
        /* Markers take GetQDRColor(series, group): by group while the
         * colour-by-series switch (code 12) is 0, as the graph starts. */
        {"scatter, colours by group", 5, 3, 2, 6, xy, 0, 1},
        {"scatter, colours by series", 5, 3, 2, 6, xy, 1, 0},
        {"radar line, colours by series", 5, 12, 2, 5, radar, 1, 0},
        /* The filled radar's areas are whole series: their fill is the
         * series' colour whatever the switch. */
        {"filled radar, colours by group", 5, 20, 2, 5, radar, 0, 0},
        {"filled radar, colours by series", 5, 20, 2, 5, radar, 1, 0},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct Case *c = &cases[i];
        Table table = {c->rows, c->columns, c->values};
        Graph *graph = new_graph(c->family, c->entry, &table);
        Picture p;
        check(graph != NULL, c->name, "no graph");
        if (!graph) continue;
        check(set_series_colour(graph, 0, kRed) && set_series_colour(graph, 1, kBlue), c->name, "series colours");
        check(set_word(graph, 12, c->bySeries), c->name, "colour-by-series switch");
        p = export_picture(graph, 160, 120);
        check(p.pixels != NULL, c->name, "export");
        check(count_of(&p, kRed) > 0 && count_of(&p, kBlue) > 0, c->name, "a series colour is missing");
        check((count_of(&p, kEngineGreen) > 0) == c->greenSeen, c->name,
              c->greenSeen ? "no group colour" : "a point in a colour that is not its series'");
        free(p.pixels);
        FreeGraphPtr(graph);
    }
}

/* ---- the series line of a new graph ----------------------------------- */

/* One series of equal values: a level line. A solid line covers every
 * pixel between its first and last one on its row. */
static void test_solid_series_line(void) {
    static const REAL level[] = {5, 5, 5, 5};
    Table table = {1, 4, level};
    Graph *graph = new_graph(3, 0, &table);
    Picture p;
    int x, y, best = -1, first = -1, last = -1;
    long most = 0, gaps = 0;
    check(graph != NULL, "lines", "no graph");
    if (!graph) return;
    /* No markers (shape 0): only the line shows on its row. */
    {
        INT16 none = 0;
        check(set_series_colour(graph, 0, kRed) && SetObjectAttr(graph, 259, 0, -3, 60, &none) == 1, "lines",
              "series colour and marker shape");
    }
    p = export_picture(graph, 200, 120);
    check(p.pixels != NULL, "lines", "export");
    for (y = 0; p.pixels && y < p.height; ++y) {
        long n = 0;
        for (x = 0; x < p.width; ++x) n += at(&p, x, y) == kRed;
        if (n > most) most = n, best = y;
    }
    for (x = 0; best >= 0 && x < p.width; ++x)
        if (at(&p, x, best) == kRed) {
            if (first < 0) first = x;
            last = x;
        }
    for (x = first; best >= 0 && x <= last; ++x) gaps += at(&p, x, best) != kRed;
    check(best >= 0 && last - first > p.width / 2, "lines", "no level series line");
    check(gaps == 0, "lines", "the series line has gaps: it is dashed");
    free(p.pixels);
    FreeGraphPtr(graph);
}

/* ---- 3D charts: what a host sets first -------------------------------- */

/* A new graph's view has no cube and no eye distance and its background
 * is not painted: with a view preset and a background colour every 3D type
 * draws, its risers in the series colour on the background. */
static void test_3d_needs_a_view(void) {
    static const REAL values[] = {3, 5, 7, 2, 4, 6, 8, 9, 1, 5, 6, 7};
    static const UINT16 white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    INT16 entry;
    for (entry = 0; entry < 17; ++entry) {
        Table table = {3, 4, values};
        Graph *graph = new_graph(0, entry, &table);
        Picture p;
        char what[64];
        INT16 s;
        snprintf(what, sizeof what, "3D preset %d", entry);
        check(graph != NULL, what, "no graph");
        if (!graph) continue;
        check(set_word(graph, 336, 1) && set_word(graph, 256, 1), what, "view preset and auto-fit");
        check(SetObjectAttr(graph, 1, -3, -3, 464, (void *)white) == 1, what, "background colour");
        for (s = 0; s < 3; ++s) set_series_colour(graph, s, kRed);
        p = export_picture(graph, 160, 120);
        check(p.pixels != NULL, what, "export");
        if (p.pixels) {
            check(at(&p, 0, 0) == kWhite, what, "the background is not the colour set");
            check(entry == 16 || colour_count(&p) > 1, what, "a single colour");
            /* 3D.Scatter (entry 16) has no risers: without face colours it
             * shows nothing but the background. */
            if (entry != 16) check(count_of(&p, kRed) > 0, what, "no risers in the series colour");
        }
        free(p.pixels);
        FreeGraphPtr(graph);
    }
}

/* ---- pen mode 1 -------------------------------------------------------- */

static int same_image(gdImagePtr a, gdImagePtr b, long *differ) {
    int x, y;
    *differ = 0;
    for (y = 0; y < gdImageSY(a); ++y)
        for (x = 0; x < gdImageSX(a); ++x) {
            const int pa = gdImageGetPixel(a, x, y), pb = gdImageGetPixel(b, x, y);
            *differ += gdImageRed(a, pa) != gdImageRed(b, pb) || gdImageGreen(a, pa) != gdImageGreen(b, pb) ||
                       gdImageBlue(a, pa) != gdImageBlue(b, pb);
        }
    return *differ == 0;
}

/* A white page with a red block, as a host's port. */
static gdImagePtr page(void) {
    gdImagePtr image = gdImageCreate(200, 150);
    int red;
    if (!image) return NULL;
    gdImageColorAllocate(image, 255, 255, 255);
    red = gdImageColorAllocate(image, 255, 0, 0);
    gdImageFilledRectangle(image, 60, 40, 140, 110, red);
    return image;
}

static DrawEnvironment *port_env(gdImagePtr image) {
    DrawEnvironment *env = AllocDrawEnvPtr(image, 2);
    Rect32 dest = {0, 0, 199, 149};
    if (env) DESetDestRect(env, &dest);
    return env;
}

/* Under pen mode 1 a line inverts under a white pen and the same line
 * again gives the pixels back; the wireframe preview, drawn again after a
 * change of view, leaves exactly the new wireframe on the page. */
static void test_pen_mode(void) {
    gdImagePtr image = page(), untouched = page(), fresh = page();
    DrawEnvironment *env = image ? port_env(image) : NULL, *freshEnv = fresh ? port_env(fresh) : NULL;
    LineInst *pen = AllocLineInst(); /* white, one unit wide, solid */
    Graph *graph = AllocGraphPtr(), *again = AllocGraphPtr();
    View3D view;
    long differ = 0;
    INT16 mode = -1;
    if (!image || !untouched || !fresh || !env || !freshEnv || !pen || !graph || !again) {
        check(0, "pen mode", "set-up");
        goto done;
    }
    CHECK(DESetPenMode(env, 2) == 10);
    CHECK(DESetPenMode(env, 1) == 0 && DEGetPenMode(env, &mode) == 0 && mode == 1);
    CHECK(DrawLine(env, pen, -16000, 0, 16000, 0, 9999, -3, -3, NULL, 0) == 0);
    {
        /* The line crosses the white page (column 20) and the red block
         * (column 100). */
        int y, black = 0, cyan = 0;
        for (y = 0; y < gdImageSY(image); ++y) {
            const int w = gdImageGetPixel(image, 20, y), r = gdImageGetPixel(image, 100, y);
            black += gdImageRed(image, w) == 0 && gdImageGreen(image, w) == 0 && gdImageBlue(image, w) == 0;
            cyan += gdImageRed(image, r) == 0 && gdImageGreen(image, r) == 255 && gdImageBlue(image, r) == 255;
        }
        check(black == 1, "pen mode", "white under a white XOR line is not black");
        check(cyan == 1, "pen mode", "red under a white XOR line is not cyan");
    }
    CHECK(DrawLine(env, pen, -16000, 0, 16000, 0, 9999, -3, -3, NULL, 0) == 0);
    check(same_image(image, untouched, &differ), "pen mode", "a line drawn twice is not erased");
    CHECK(DESetPenMode(env, 0) == 0);

    /* The wireframe of view preset 1, then moved to the right. */
    CHECK(set_word(graph, 336, 1));
    CHECK(DrawWireframe(env, graph, 0) == 0);
    CHECK(DEGetPenMode(env, &mode) == 0 && mode == 0);
    check(!same_image(image, untouched, &differ) && differ > 50, "wireframe", "nothing drawn");
    CHECK(Customize3DView(graph, 27, 60) == 1);
    CHECK(DrawWireframe(env, graph, 1) == 0);
    /* The same view drawn afresh on an untouched page. */
    SaveMatrix(graph, &view);
    RestoreMatrix(again, &view);
    CHECK(DrawWireframe(freshEnv, again, 0) == 0);
    check(same_image(image, fresh, &differ), "wireframe", "the old wireframe was not erased");
    check(!same_image(fresh, untouched, &differ), "wireframe", "the new wireframe is not there");
done:
    FreeLineInst(pen);
    FreeGraphPtr(graph);
    FreeGraphPtr(again);
    if (env) FreeDrawEnvPtr(env);
    if (freshEnv) FreeDrawEnvPtr(freshEnv);
    if (image) gdImageDestroy(image);
    if (untouched) gdImageDestroy(untouched);
    if (fresh) gdImageDestroy(fresh);
}

int main(void) {
    test_series_colours();
    test_solid_series_line();
    test_3d_needs_a_view();
    test_pen_mode();
    printf("capi looks: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
