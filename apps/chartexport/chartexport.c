/* chartexport: a chart of a small tab-separated table, exported as a GIF and
 * a BMP through the chart engine's C interface.
 *
 * The table's first line holds the group labels after one empty cell; each
 * further line a series label and one value per group, an empty cell for a
 * missing value. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kx_vzsdk.h"

#define MAX_SERIES 64
#define MAX_GROUPS 64
#define MAX_LABEL 63
#define MAX_LINE 4096

typedef struct Table {
    int series;
    int groups;
    char seriesLabels[MAX_SERIES][MAX_LABEL + 1];
    char groupLabels[MAX_GROUPS][MAX_LABEL + 1];
    REAL values[MAX_SERIES][MAX_GROUPS];
    char present[MAX_SERIES][MAX_GROUPS];
    const char *title;
} Table;

static void usage(FILE *out) {
    fprintf(out,
            "usage: chartexport [--type NAME] [--layout plain|stacked|side|percent] [--labels] [--ring]\n"
            "                   [--place FLAGS] [--title TEXT] [--size WIDTHxHEIGHT] [--template CHART.tgf]\n"
            "                   [--save-chart CHART.tgf] [--series-lines] [--connected] [--steps]\n"
            "                   [--user-line VALUE]... [--view 1-16] [--auto-fit] [--nested]\n"
            "                   [--depth ANGLE,PERCENT] TABLE.tsv OUTPUT\n"
            "Draws the table as a chart and writes OUTPUT.gif and OUTPUT.bmp.\n"
            "TABLE.tsv: a first line of group labels after an empty cell, then one line per\n"
            "series: its label and one value per group, separated by tabs; an empty cell is\n"
            "a missing value. --layout stacks bars, lines or areas (stacked: Radar too, as\n"
            "bands), or sets bars side by side;\n"
            "--labels writes each point's value beside it; --ring draws Pie or MultPie\n"
            "charts as ring pies with each pie's total in its hole; --place lays the\n"
            "title, legend, axis titles and frame out by measuring (FLAGS as the engine's\n"
            "default placement takes them, e.g. 0x1852).\n"
            "--template CHART.tgf lays a saved chart's look (chart kind, colours, riser kinds,\n"
            "annotations...) over the chart before it is drawn; the table keeps its data.\n"
            "--save-chart CHART.tgf saves the chart as a chart file, reloads that into a\n"
            "new chart, saves it again and reports whether both saves are identical.\n"
            "Scatter and Bubble tables hold each point's values side by side in its series'\n"
            "line (X, Y, and for bubbles the size); Gantt tables each bar's start and duration,\n"
            "OHLClose tables each period's high and low (a table gives no open or close, which\n"
            "VJapaneseStock candles need). --series-lines joins each series' bars or\n"
            "points; --connected and --steps join a scatter or bubble series' points\n"
            "directly or in steps; --user-line draws a line across the plot at a value of\n"
            "the value axis (up to four).\n"
            "--view N shows a 3D chart (a type named 3D.*) in view preset N (1 by default);\n"
            "--auto-fit scales and moves a 3D chart's picture to fill the image.\n"
            "--nested reads group labels \"OUTER INNER\" (e.g. \"2024 Q1\") as two category levels:\n"
            "each group shows INNER, and each run of groups with one OUTER shows it once below.\n"
            "--depth ANGLE,PERCENT draws a bar, line or area chart with the depth look: each riser\n"
            "gets a back moved along ANGLE degrees by PERCENT of the full depth.\n");
}

/* Copies a cell into a label; 0 when it is too long. */
static int take_label(char *dest, const char *cell) {
    size_t n = strlen(cell);
    if (n > MAX_LABEL) return 0;
    memcpy(dest, cell, n + 1);
    return 1;
}

/* Splits a line at tabs in place; the number of cells, or -1 when too many. */
static int split(char *line, char **cells, int max) {
    int n = 0;
    char *p = line;
    line[strcspn(line, "\r\n")] = '\0';
    for (;;) {
        char *tab = strchr(p, '\t');
        if (n == max) return -1;
        cells[n++] = p;
        if (!tab) break;
        *tab = '\0';
        p = tab + 1;
    }
    return n;
}

static int read_table(const char *path, Table *t) {
    char line[MAX_LINE];
    char *cells[MAX_GROUPS + 2];
    int lineNo = 0, n, i;
    FILE *f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "chartexport: %s: %s\n", path, strerror(errno));
        return 0;
    }
    t->series = 0;
    t->groups = -1;
    while (fgets(line, sizeof line, f)) {
        ++lineNo;
        if (!strchr(line, '\n') && !feof(f)) {
            fprintf(stderr, "chartexport: %s:%d: line too long\n", path, lineNo);
            goto fail;
        }
        n = split(line, cells, MAX_GROUPS + 2);
        if (n == 1 && cells[0][0] == '\0') continue;
        if (n < 2 || n > MAX_GROUPS + 1) {
            fprintf(stderr, "chartexport: %s:%d: expected 1 to %d groups\n", path, lineNo, MAX_GROUPS);
            goto fail;
        }
        if (t->groups < 0) {
            t->groups = n - 1;
            for (i = 1; i < n; ++i)
                if (!take_label(t->groupLabels[i - 1], cells[i])) goto long_label;
            continue;
        }
        if (n - 1 != t->groups) {
            fprintf(stderr, "chartexport: %s:%d: %d values, expected %d\n", path, lineNo, n - 1, t->groups);
            goto fail;
        }
        if (t->series == MAX_SERIES) {
            fprintf(stderr, "chartexport: %s:%d: more than %d series\n", path, lineNo, MAX_SERIES);
            goto fail;
        }
        if (!take_label(t->seriesLabels[t->series], cells[0])) goto long_label;
        for (i = 1; i < n; ++i) {
            char *end = NULL;
            t->present[t->series][i - 1] = cells[i][0] != '\0';
            if (!t->present[t->series][i - 1]) continue;
            errno = 0;
            t->values[t->series][i - 1] = strtod(cells[i], &end);
            if (end == cells[i] || *end != '\0' || errno == ERANGE) {
                fprintf(stderr, "chartexport: %s:%d: not a number: '%s'\n", path, lineNo, cells[i]);
                goto fail;
            }
        }
        ++t->series;
    }
    fclose(f);
    if (t->series == 0) {
        fprintf(stderr, "chartexport: %s: no series\n", path);
        return 0;
    }
    return 1;
long_label:
    fprintf(stderr, "chartexport: %s:%d: label longer than %d characters\n", path, lineNo, MAX_LABEL);
fail:
    fclose(f);
    return 0;
}

/* Host callbacks: rows are series, columns groups. */
static INT16 value_cb(INT16 row, INT16 column, REAL *value, void *context) {
    const Table *t = (const Table *)context;
    if (row < 0 || column < 0 || row >= t->series || column >= t->groups || !t->present[row][column]) return 0;
    *value = t->values[row][column];
    return 1;
}

static INT16 copy_text(const char *text, char *buffer, INT16 size) {
    if (!text || !text[0] || size < 1) return 0;
    snprintf(buffer, (size_t)size, "%s", text);
    return 1;
}

static INT16 string_cb(INT16 column, INT16 row, char *text, INT16 size, void *context) {
    const Table *t = (const Table *)context;
    if (column < 0 && row >= 0 && row < t->series) return copy_text(t->seriesLabels[row], text, size);
    if (row == -1 && column >= 0 && column < t->groups) return copy_text(t->groupLabels[column], text, size);
    return 0;
}

static INT16 summary_cb(INT16 index, char *text, INT16 size, void *context) {
    const Table *t = (const Table *)context;
    return index == 0 ? copy_text(t->title, text, size) : 0;
}

/* --nested: the length of a group label's outer part (up to its first
 * space), or -1 when it has none. */
static int outer_length(const Table *t, int column) {
    const char *space = strchr(t->groupLabels[column], ' ');
    return space && space != t->groupLabels[column] && space[1] ? (int)(space - t->groupLabels[column]) : -1;
}

static int same_outer(const Table *t, int a, int b) {
    int n = outer_length(t, a);
    return n == outer_length(t, b) && strncmp(t->groupLabels[a], t->groupLabels[b], (size_t)n) == 0;
}

/* A group's two levels: its inner part, and its outer part spanning the run
 * of neighbouring groups that share it. */
static INT16 nested_info_cb(INT16 column, NestedCategoryInfo *info, void *context) {
    const Table *t = (const Table *)context;
    int first, last, n;
    if (column < 0 || column >= t->groups || (n = outer_length(t, column)) < 0) return 0;
    for (first = column; first > 0 && same_outer(t, first - 1, column); --first) {
    }
    for (last = column; last + 1 < t->groups && same_outer(t, last + 1, column); ++last) {
    }
    info->entries[0].nLevelCount = 2;
    info->entries[0].nSpan = 1;
    snprintf(info->entries[0].szText, sizeof info->entries[0].szText, "%s", t->groupLabels[column] + n + 1);
    info->entries[1].nSpan = (INT16)(last - first + 1);
    snprintf(info->entries[1].szText, sizeof info->entries[1].szText, "%.*s", n, t->groupLabels[column]);
    return 1;
}

/* The level sizes of a nested table (the longest run, the number of runs);
 * 0 when a group label has no outer part. */
static int nested_sizes(const Table *t, INT16 *sizes) {
    int column, run = 0;
    sizes[0] = sizes[1] = 0;
    for (column = 0; column < t->groups; ++column) {
        if (outer_length(t, column) < 0) {
            fprintf(stderr, "chartexport: --nested: group label '%s' is not 'OUTER INNER'\n", t->groupLabels[column]);
            return 0;
        }
        run = column > 0 && same_outer(t, column - 1, column) ? run + 1 : 1;
        if (run == 1) ++sizes[1];
        if (run > sizes[0]) sizes[0] = (INT16)run;
    }
    return 1;
}

/* A Pie or MultPie chart as ring pies (the pie family's presets 1 and 4)
 * showing their totals. */
static INT16 set_ring(Graph *graph, const char *type) {
    INT16 preset[2] = {4, 0}, totals = 1;
    if (strcmp(type, "Pie") == 0) preset[1] = 1;
    else if (strcmp(type, "MultPie") == 0) preset[1] = 4;
    else return 0;
    return (INT16)(SetGraphAttrSL(graph, NULL, 484, preset) == 1 && SetGraphAttrSL(graph, NULL, 206, &totals) == 1);
}

/* The preset family of a bar, line or area type; -1 for the others. */
static int preset_family(const char *type) {
    if (type[0] == 'H') ++type;
    if (strcmp(type, "Area") == 0) return 1;
    if (strcmp(type, "Bars") == 0) return 2;
    if (strcmp(type, "Lines") == 0) return 3;
    return -1;
}

/* Lays the risers out (0 plain, 1 stacked, 2 side by side, 3 percent):
 * the preset of the type's family with that sub type, turned horizontal
 * again for the H types. */
static INT16 set_layout(Graph *graph, const char *type, int layout) {
    INT16 preset[2], vertical = 0;
    preset[0] = (INT16)preset_family(type);
    preset[1] = (INT16)(4 * layout);
    /* Radar charts stack as bands: the stacked radar of the special family. */
    if (strcmp(type, "Radar") == 0) {
        if (layout != 1) return 0;
        preset[0] = 5;
        preset[1] = 13;
    }
    if (preset[0] < 0) return 0;
    if (SetGraphAttrSL(graph, NULL, 484, preset) != 1) return 0;
    return type[0] == 'H' ? (INT16)(SetGraphAttrSL(graph, NULL, 62, &vertical) == 1) : 1;
}

/* A dry run of the chart's layers (graph, background, annotations) on a
 * WIDTH x HEIGHT page: the status of the last layer drawn, or -1 without a
 * drawing environment. */
static INT16 dry_run(Graph *graph, int width, int height, INT16 graphLayer, INT16 background, INT16 annotations) {
    Rect32 dest;
    INT16 status;
    DrawEnvironment *env = AllocDrawEnvPtr(NULL, 0);
    if (!env) return -1;
    dest.left = 0;
    dest.top = 0;
    dest.right = width - 1;
    dest.bottom = height - 1;
    DESetDestRect(env, &dest);
    status = DryRunTheGraph(env, graph, graphLayer, background, annotations);
    FreeDrawEnvPtr(env);
    return status;
}

/* Series-line switches (2D codes 97 series line, 98 connected, 100 step)
 * for every series. The per-series records exist once the chart has been
 * bound to its data, which a dry run does. */
static int set_series_lines(Graph *graph, int series, const INT16 *codes, int count) {
    INT16 one = 1;
    int s, k;
    if (dry_run(graph, 640, 480, 1, 1, 1) != 1) return 0;
    for (s = 0; s < series; ++s)
        for (k = 0; k < count; ++k)
            if (SetBarAttr(graph, (INT16)s, -3, 9999, codes[k], &one) != 1) return 0;
    return 1;
}

/* A user line (reference lines 398-401: code 247 shows it, 248 its value),
 * each in its own colour (487). */
static int set_user_line(Graph *graph, int index, REAL value) {
    static const UINT16 colours[4][3] = {
        {0xFFFF, 0, 0xFFFF}, {0xFFFF, 0x8080, 0}, {0, 0x9999, 0x9999}, {0x8080, 0x8080, 0x8080}};
    const INT16 id = (INT16)(398 + index);
    INT16 one = 1;
    return SetBarAttr(graph, -3, -3, id, 247, &one) == 1 && SetBarAttr(graph, -3, -3, id, 248, &value) == 1 &&
           SetObjectAttr(graph, id, -3, -3, 487, (void *)colours[index]) == 1;
}

static long file_size(const char *path) {
    long size = -1;
    FILE *f = fopen(path, "rb");
    if (f && fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (f) fclose(f);
    return size;
}

/* ---- Chart files ---------------------------------------------------- */

/* A saved chart's look laid over the graph, as a template: flags 223 keep
 * the graph's own data binding and data settings. */
static int apply_template(Graph *graph, const char *path) {
    const INT16 status = Load_TIFFGraph(graph, 223, path);
    if (status != 0) {
        fprintf(stderr, "chartexport: %s: not a chart file that loads (status %d)\n", path, status);
        return 0;
    }
    return 1;
}

/* The bytes of a file, or NULL; *size set. */
static unsigned char *read_whole(const char *path, long *size) {
    unsigned char *bytes = NULL;
    FILE *f = fopen(path, "rb");
    *size = -1;
    if (!f) return NULL;
    if (fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
        bytes = (unsigned char *)malloc((size_t)*size + 1);
        if (bytes && fread(bytes, 1, (size_t)*size, f) != (size_t)*size) {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(f);
    return bytes;
}

/* Saves the graph as a chart file, loads that into a new graph bound to
 * the same data, saves the new graph into a RAM file and compares the two
 * saves byte for byte. 1 when both saves are identical. */
static int save_and_reload(Graph *graph, const GraphDataInfo *info, const char *path) {
    const INT32 flags = 255;
    long size = -1;
    unsigned char *first;
    Graph *again;
    RamFile *ram;
    IOStream stream;
    INT32 againSize = 0;
    INT16 status;
    int same;
    /* Every load ends with PostInitLook: the chart made here gets it once,
     * so that it is what its own file loads as. */
    PostInitLook(graph);
    status = Save_TIFFGraph(graph, flags, 1, 1, path);
    if (status != 0) {
        fprintf(stderr, "chartexport: %s: the chart file was not saved (status %d)\n", path, status);
        return 0;
    }
    again = AllocGraphPtr();
    if (!again) {
        fprintf(stderr, "chartexport: out of memory\n");
        return 0;
    }
    status = SetGraphDataInfo(again, info);
    if (status == 0) status = Load_TIFFGraph(again, flags, path);
    if (status != 0) {
        fprintf(stderr, "chartexport: %s: the saved chart does not load again (status %d)\n", path, status);
        FreeGraphPtr(again);
        return 0;
    }
    ram = AllocRamFile(0);
    status = ram ? IOopen(&stream, GetRamFileName(ram), NULL, 1) : 8;
    if (status == 0) {
        status = Save_TIFFGraphPath(&stream, again, flags, 1, 1);
        againSize = IOtell(&stream);
        IOclose(&stream);
    }
    FreeGraphPtr(again);
    first = status == 0 ? read_whole(path, &size) : NULL;
    if (status != 0 || !first) {
        fprintf(stderr, "chartexport: %s: the reloaded chart was not saved again (status %d)\n", path, status);
        free(first);
        if (ram) FreeRamFile(ram);
        return 0;
    }
    same = size == againSize && memcmp(first, GetRamFileBuffer(ram), (size_t)size) == 0;
    printf("%s: %ld bytes; reloaded into a new chart and saved again: %ld bytes, %s\n", path, size,
           (long)againSize, same ? "identical" : "DIFFERENT");
    free(first);
    FreeRamFile(ram);
    return same;
}

/* ---- Three-dimensional charts -------------------------------------- */

/* The 3D look of the type (the 3D preset family is number 0) in a view
 * preset, with colours for the page and the cube's faces; 0 when the chart
 * takes none of them. */
static int set_3d(Graph *graph, const char *type, INT16 view) {
    /* White behind the cube; each part's top lightest, its sides darkest. */
    static const UINT16 white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    static const UINT16 faces[3][3] = {{0x9696, 0xA5A5, 0xBEBE}, {0x6E6E, 0x7D7D, 0x9696}, {0xC8C8, 0xD2D2, 0xE6E6}};
    INT16 entry, part, face;
    for (entry = 0; entry < 17; ++entry)
        if (SetGraphPresetType(graph, 0, entry) == 1 && strcmp(GetGraphTypeName(graph), type) == 0) break;
    if (entry == 17 || SetObjectAttr(graph, 1, -3, -3, 464, (void *)white) != 1) return 0;
    for (part = 0; part < 3; ++part)
        for (face = 0; face < 3; ++face)
            if (SetObjectAttr(graph, (INT16)((part == 0 ? 521 : part == 1 ? 528 : 537) + face), -3, -3, 464,
                              (void *)faces[face]) != 1)
                return 0;
    return SetGraphAttrSL(graph, NULL, 336, &view) == 1;
}

/* The export writes what the engine drew; say so when that is not the
 * whole chart (a 3D scatter chart has no risers). */
static void report_3d(Graph *graph, int width, int height) {
    const INT16 status = dry_run(graph, width, height, 1, 0, 0);
    if (status != 0 && status != -1)
        fprintf(stderr, "chartexport: the %s chart is drawn in part: status %d%s\n", GetGraphTypeName(graph), status,
                status == 792 ? " (a 3D scatter chart has no risers; its cube is drawn)" : "");
}

int main(int argc, char **argv) {
    static Table table;
    const char *type = "Bars";
    const char *input = NULL, *output = NULL, *templatePath = NULL, *chartPath = NULL;
    static const char *const layouts[] = {"plain", "stacked", "side", "percent"};
    int width = 640, height = 480, i, failed = 0, layout = -1, labels = 0, ring = 0, userLines = 0, lineCodes = 0;
    int nested = 0;
    INT16 seriesLineCodes[3];
    REAL userValues[4];
    static INT16 levelSizes[MD_MAX_LEVELS];
    long place = -1, view = 0, depthAngle = 0, depthPercent = -1;
    int autoFit = 0;
    char gif[4096], bmp[4096];
    GraphDataInfo info;
    Graph *graph;
    INT16 status, index;

    table.title = "";
    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        } else if (strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
            type = argv[++i];
        } else if (strcmp(argv[i], "--layout") == 0 && i + 1 < argc) {
            ++i;
            for (layout = 0; layout < 4 && strcmp(argv[i], layouts[layout]) != 0; ++layout) {
            }
            if (layout == 4) {
                fprintf(stderr, "chartexport: unknown layout '%s'\n", argv[i]);
                return 2;
            }
        } else if (strcmp(argv[i], "--template") == 0 && i + 1 < argc) {
            templatePath = argv[++i];
        } else if (strcmp(argv[i], "--save-chart") == 0 && i + 1 < argc) {
            chartPath = argv[++i];
        } else if (strcmp(argv[i], "--labels") == 0) {
            labels = 1;
        } else if (strcmp(argv[i], "--ring") == 0) {
            ring = 1;
        } else if (strcmp(argv[i], "--series-lines") == 0 || strcmp(argv[i], "--connected") == 0 ||
                   strcmp(argv[i], "--steps") == 0) {
            const INT16 code = strcmp(argv[i], "--series-lines") == 0 ? 97 : strcmp(argv[i], "--connected") == 0 ? 98 : 100;
            int k;
            for (k = 0; k < lineCodes && seriesLineCodes[k] != code; ++k) {
            }
            if (k == lineCodes) seriesLineCodes[lineCodes++] = code;
        } else if (strcmp(argv[i], "--user-line") == 0 && i + 1 < argc) {
            char *end = NULL;
            if (userLines == 4) {
                fprintf(stderr, "chartexport: at most four user lines\n");
                return 2;
            }
            errno = 0;
            userValues[userLines] = strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || errno == ERANGE) {
                fprintf(stderr, "chartexport: bad --user-line value: %s\n", argv[i]);
                return 2;
            }
            ++userLines;
        } else if (strcmp(argv[i], "--nested") == 0) {
            nested = 1;
        } else if (strcmp(argv[i], "--place") == 0 && i + 1 < argc) {
            char *end = NULL;
            place = strtol(argv[++i], &end, 0);
            if (!end || *end || place < 0 || place > 0xFFFF) {
                fprintf(stderr, "chartexport: bad --place flags: %s\n", argv[i]);
                return 2;
            }
        } else if (strcmp(argv[i], "--view") == 0 && i + 1 < argc) {
            char *end = NULL;
            view = strtol(argv[++i], &end, 10);
            if (*end != '\0' || view < 1 || view > 16) {
                fprintf(stderr, "chartexport: bad --view preset: %s (1 to 16)\n", argv[i]);
                return 2;
            }
        } else if (strcmp(argv[i], "--depth") == 0 && i + 1 < argc) {
            char extra;
            if (sscanf(argv[++i], "%ld,%ld%c", &depthAngle, &depthPercent, &extra) != 2 || depthAngle < -360 ||
                depthAngle > 360 || depthPercent < 0 || depthPercent > 100) {
                fprintf(stderr, "chartexport: bad --depth '%s' (ANGLE -360..360, PERCENT 0..100)\n", argv[i]);
                return 2;
            }
        } else if (strcmp(argv[i], "--auto-fit") == 0) {
            autoFit = 1;
        } else if (strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
            table.title = argv[++i];
        } else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            char extra;
            if (sscanf(argv[++i], "%dx%d%c", &width, &height, &extra) != 2 || width < 1 || height < 1 ||
                width > 8192 || height > 8192) {
                fprintf(stderr, "chartexport: bad size '%s' (1x1 to 8192x8192)\n", argv[i]);
                return 2;
            }
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            usage(stderr);
            return 2;
        } else if (!input) {
            input = argv[i];
        } else if (!output) {
            output = argv[i];
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (!input || !output) {
        usage(stderr);
        return 2;
    }
    if (strlen(output) + 5 > sizeof gif) {
        fprintf(stderr, "chartexport: output name too long\n");
        return 2;
    }
    snprintf(gif, sizeof gif, "%s.gif", output);
    snprintf(bmp, sizeof bmp, "%s.bmp", output);
    if (!read_table(input, &table)) return 1;
    if (nested && !nested_sizes(&table, levelSizes)) return 1;

    index = GetGraphTypeIndexFromName(type);
    if (index < 0) {
        fprintf(stderr, "chartexport: unknown chart type '%s'\n", type);
        return 2;
    }
    graph = AllocGraphPtr();
    if (!graph) {
        fprintf(stderr, "chartexport: out of memory\n");
        return 1;
    }
    memset(&info, 0, sizeof info);
    info.pfnValue = value_cb;
    info.pfnString = string_cb;
    info.pfnSummary = summary_cb;
    info.nPages = 1;
    info.nRows = (INT16)table.series;
    info.nColumns = (INT16)table.groups;
    info.pContext = &table;
    if (nested) {
        info.pfnNestedInfo = nested_info_cb;
        info.nNestedLevels = 2;
        info.pLevelSizes = levelSizes;
    }
    status = SetGraphType(graph, index, type);
    if (status == 0) status = SetGraphDataInfo(graph, &info);
    if (status != 0) {
        fprintf(stderr, "chartexport: the chart cannot take the table (status %d)\n", status);
        FreeGraphPtr(graph);
        return 1;
    }
    if (strncmp(type, "3D.", 3) == 0) {
        INT16 on = 1;
        if (!set_3d(graph, type, view ? (INT16)view : 1) || (autoFit && SetGraphAttrSL(graph, NULL, 256, &on) != 1)) {
            fprintf(stderr, "chartexport: the %s chart cannot take the view\n", type);
            FreeGraphPtr(graph);
            return 1;
        }
    } else if (view || autoFit) {
        fprintf(stderr, "chartexport: --%s needs a 3D chart type\n", view ? "view" : "auto-fit");
        FreeGraphPtr(graph);
        return 2;
    }
    if (depthPercent >= 0) {
        INT16 on = 1, angle = (INT16)depthAngle, percent = (INT16)depthPercent;
        if (SetGraphAttrSL(graph, NULL, 21, &on) != 1 || SetGraphAttrSL(graph, NULL, 18, &angle) != 1 ||
            SetGraphAttrSL(graph, NULL, 20, &percent) != 1) {
            fprintf(stderr, "chartexport: a %s chart has no depth look\n", type);
            FreeGraphPtr(graph);
            return 2;
        }
    }
    if (layout >= 0 && !set_layout(graph, type, layout)) {
        fprintf(stderr, "chartexport: a %s chart has no %s layout\n", type, layouts[layout]);
        FreeGraphPtr(graph);
        return 2;
    }
    if (ring && !set_ring(graph, type)) {
        fprintf(stderr, "chartexport: a %s chart has no ring layout\n", type);
        FreeGraphPtr(graph);
        return 2;
    }
    if (labels) {
        INT16 values = 1, size = 500;
        UINT16 black[3] = {0, 0, 0};
        if (SetGraphAttrSL(graph, NULL, 113, &values) != 1 || SetObjectAttr(graph, 260, -3, -3, 482, &size) != 1 ||
            SetObjectAttr(graph, 260, -3, -3, 474, black) != 1) {
            fprintf(stderr, "chartexport: the chart takes no value labels\n");
            FreeGraphPtr(graph);
            return 1;
        }
    }
    if (lineCodes && !set_series_lines(graph, table.series, seriesLineCodes, lineCodes)) {
        fprintf(stderr, "chartexport: the chart takes no series lines\n");
        FreeGraphPtr(graph);
        return 1;
    }
    for (i = 0; i < userLines; ++i)
        if (!set_user_line(graph, i, userValues[i])) {
            fprintf(stderr, "chartexport: the chart takes no user line\n");
            FreeGraphPtr(graph);
            return 1;
        }
    if (nested) {
        /* The category labels of both levels share one font, shown black at
         * a readable size (the look's own is too small to read). */
        UINT16 black[3] = {0, 0, 0};
        INT16 shown = 0, size = 600;
        if (SetObjectAttr(graph, 364, -3, -3, 474, black) != 1 || SetObjectAttr(graph, 364, -3, -3, 473, &shown) != 1 ||
            SetObjectAttr(graph, 364, -3, -3, 482, &size) != 1) {
            fprintf(stderr, "chartexport: the chart takes no category label colour\n");
            FreeGraphPtr(graph);
            return 1;
        }
    }
    if (templatePath && !apply_template(graph, templatePath)) {
        FreeGraphPtr(graph);
        return 1;
    }
    if (place >= 0) {
        status = KX_PlaceDefaultElements(graph, (INT16)(unsigned short)place, 0, (INT16)width, (INT16)height);
        if (status != 0) {
            fprintf(stderr, "chartexport: the default placement failed (status %d)\n", status);
            FreeGraphPtr(graph);
            return 1;
        }
    }
    if (chartPath && !save_and_reload(graph, &info, chartPath)) {
        FreeGraphPtr(graph);
        return 1;
    }
    status = ExportGIF(graph, gif, (INT16)width, (INT16)height, 0, 0, NULL, 1);
    if (status != 0) {
        fprintf(stderr, "chartexport: %s: export failed (status %d)\n", gif, status);
        failed = 1;
    }
    status = ExportBMP(graph, bmp, (INT16)width, (INT16)height);
    if (status != 0) {
        fprintf(stderr, "chartexport: %s: export failed (status %d)\n", bmp, status);
        failed = 1;
    }
    if (!failed && strncmp(type, "3D.", 3) == 0) report_3d(graph, width, height);
    FreeGraphPtr(graph);
    if (failed) return 1;
    printf("%s: %ld bytes\n%s: %ld bytes\n", gif, file_size(gif), bmp, file_size(bmp));
    return 0;
}
