/* chartexport: a chart of a small tab-separated table, exported as a GIF and
 * a BMP through the chart engine's C interface.
 *
 * The table's first line holds the group labels after one empty cell; each
 * further line a series label and one value per group, an empty cell for a
 * missing value. The table is UTF-8 text; the engine draws code page 1252.
 * The images are drawn into memory and saved whole by the system's saver. */
#include <errno.h>
#include <iconv.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kx_vzsdk.h"
#include "vqcli.h"
#include "winsave.h"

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

static const char kHelp[] =
    "usage: chartexport [OPTION]... TABLE.tsv OUTPUT\n"
    "\n"
    "Draws the table as a chart and writes OUTPUT.gif and OUTPUT.bmp.\n"
    "TABLE.tsv (UTF-8 text): a first line of group labels after an empty cell, then\n"
    "one line per series: its label and one value per group, separated by tabs; an\n"
    "empty cell is a missing value, any other a finite number. The chart's text is\n"
    "code page 1252: a character it cannot hold is refused.\n"
    "By default each series takes its own colour from a palette, bars stand side by\n"
    "side, the value axis is drawn with its labels and the title and labels are laid\n"
    "out by measuring.\n"
    "\n"
    "  -t, --type NAME        the chart type (default Bars): Bars, HBars, Lines, HLines,\n"
    "                         Area, HArea, Pie, MultPie, Scatter, HScatter, Bubble,\n"
    "                         Gantt, OHLClose, VJapaneseStock, Polar, Radar,\n"
    "                         URadarArea, 3D.Bars and the other 3D types\n"
    "  -T, --title TEXT       the chart's title\n"
    "  -s, --size WxH         the image size (default 640x480; 1x1 to 8192x8192)\n"
    "      --labels           writes each point's value beside it\n"
    "      --layout KIND      plain, stacked, side or percent: stacks bars, lines or\n"
    "                         areas (stacked: Radar too, as bands), or sets bars side\n"
    "                         by side (the default for bars)\n"
    "      --plain            the engine's own look: one colour, no labels, nothing\n"
    "                         placed\n"
    "      --ring             draws Pie or MultPie charts as ring pies with each pie's\n"
    "                         total in its hole\n"
    "      --place FLAGS      lays the title, legend, axis titles and frame out by the\n"
    "                         engine's default placement FLAGS (e.g. 0x1852) instead\n"
    "                         of the host's own choice\n"
    "      --template CHART.tgf  lays a saved chart's look (chart kind, colours, riser\n"
    "                         kinds, annotations...) over the chart; the table keeps\n"
    "                         its data\n"
    "      --save-chart CHART.tgf  saves the chart as a chart file, reloads it into a\n"
    "                         new chart, saves it again and reports whether both saves\n"
    "                         are identical\n"
    "      --series-lines     joins each series' bars or points\n"
    "      --connected, --steps  joins a scatter or bubble series' points directly\n"
    "                         or in steps\n"
    "      --user-line VALUE  a line across the plot at a value of the value axis\n"
    "                         (up to four)\n"
    "      --view N           shows a 3D chart in view preset N (1 to 16, default 1)\n"
    "      --auto-fit         scales and moves a 3D chart's picture to fill the image\n"
    "      --nested           reads group labels \"OUTER INNER\" (e.g. \"2024 Q1\") as two\n"
    "                         category levels\n"
    "      --depth ANGLE,PERCENT  the depth look of a bar, line or area chart\n"
    "  -h, --help             show this text\n"
    "      --version          show the version\n"
    "\n"
    "Scatter and Bubble tables hold each point's values side by side in its series'\n"
    "line (X, Y, and for bubbles the size); Gantt tables each bar's start and\n"
    "duration, OHLClose tables each period's high and low.\n"
    "A VJapaneseStock table (candles) gives each series four lines in this order: its\n"
    "open, high, low and close prices, one per group; the first names the series.\n"
    "\n"
    "Example (the sample cube's 2025 revenue by product line and quarter):\n"
    "  chartexport --title 'Revenue 2025' --labels DATA/sales_2025.tsv /tmp/revenue\n"
    "  (DATA is data/ in the program directory, see VQ_HOME below)\n"
    "\n"
    "Exit status: 0 written, 1 the table cannot be read or the chart not drawn (the\n"
    "engine's status on standard error; some types, e.g. BoxPlot, Histogram, Table,\n"
    "are not drawn by the engine) or an image not written (its old file kept; the\n"
    "other may be written, which is said), 2 usage error.\n"
    "\n"
    "Environment:\n" VQ_CLI_HOME_HELP;

/* ---- Text -------------------------------------------------------------- */

/* The code point of the UTF-8 sequence at text (of at most n bytes), or -1
 * when it is not one. */
static long utf8_code_point(const unsigned char *text, size_t n) {
    int length, i;
    long code;
    if (n == 0) return -1;
    if (text[0] < 0x80) return text[0];
    if ((text[0] & 0xE0) == 0xC0) length = 2, code = text[0] & 0x1F;
    else if ((text[0] & 0xF0) == 0xE0) length = 3, code = text[0] & 0x0F;
    else if ((text[0] & 0xF8) == 0xF0) length = 4, code = text[0] & 0x07;
    else return -1;
    if ((size_t)length > n) return -1;
    for (i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return -1;
        code = code << 6 | (text[i] & 0x3F);
    }
    return code;
}

/* The offset of the first byte of text (n bytes) that does not belong to
 * well-formed UTF-8 text, n when all do. Overlong forms, surrogates, code
 * points past U+10FFFF, cut sequences and NUL bytes are not text. */
static size_t utf8_invalid_at(const unsigned char *text, size_t n) {
    size_t i = 0;
    while (i < n) {
        const unsigned char b = text[i];
        size_t length, k;
        unsigned char low = 0x80, high = 0xBF; /* range of the second byte */
        if (b == 0) return i;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) length = 2;
        else if (b >= 0xE0 && b <= 0xEF) length = 3, low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
        else if (b >= 0xF0 && b <= 0xF4) length = 4, low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
        else return i;
        if (length > n - i || text[i + 1] < low || text[i + 1] > high) return i;
        for (k = 2; k < length; ++k)
            if ((text[i + k] & 0xC0) != 0x80) return i;
        i += length;
    }
    return n;
}

/* Converts UTF-8 text (n bytes, NUL-terminated after them) in place to the
 * engine's code page 1252. 0 with a message naming WHERE (a file and line,
 * or an option) when the text is not UTF-8 or holds a character the code
 * page has not. */
static int to_code_page(char *text, size_t n, const char *where) {
    static iconv_t convert = (iconv_t)-1;
    char out[MAX_LINE];
    char *in = text, *put = out;
    size_t inLeft = n, outLeft = sizeof out - 1;
    const size_t bad = utf8_invalid_at((const unsigned char *)text, n);
    if (bad < n) {
        vq_cli_error(where, "not UTF-8 text (byte 0x%02X at byte %lu)", (unsigned)(unsigned char)text[bad],
                     (unsigned long)bad + 1);
        return 0;
    }
    if (convert == (iconv_t)-1 && (convert = iconv_open("WINDOWS-1252", "UTF-8")) == (iconv_t)-1) {
        vq_cli_error(where, "no conversion from UTF-8 to code page 1252: %s", strerror(errno));
        return 0;
    }
    iconv(convert, NULL, NULL, NULL, NULL);
    if (iconv(convert, &in, &inLeft, &put, &outLeft) == (size_t)-1) {
        vq_cli_error(where, "the character U+%04lX cannot be drawn: the chart's text is code page 1252",
                     utf8_code_point((const unsigned char *)in, inLeft));
        return 0;
    }
    *put = '\0';
    memcpy(text, out, (size_t)(put - out) + 1);
    return 1;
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

/* The next line of f, without its LF, into line (NUL-terminated; NUL
 * bytes of the line kept), its byte count into *n and whether an LF ended
 * it into *ended: 1, 0 at the end of the file, -1 when the line does not
 * fit. */
static int read_line(FILE *f, char *line, size_t size, size_t *n, int *ended) {
    int c;
    *n = 0;
    while ((c = getc(f)) != EOF && c != '\n') {
        if (*n + 1 >= size) return -1;
        line[(*n)++] = (char)c;
    }
    line[*n] = '\0';
    *ended = c == '\n';
    return c != EOF || *n > 0;
}

/* Reads text that is a finite number whole into *value. NULL when it is
 * one, else what is wrong with it: a NaN or an infinity would be drawn as
 * a missing point or not at all, while a number too small for a normal
 * double (e.g. 4e-320) is still the number it says. */
static const char *read_number(const char *text, REAL *value) {
    char *end = NULL;
    errno = 0;
    *value = strtod(text, &end);
    if (end == text || *end != '\0') return "not a number";
    if (isnan(*value) || (isinf(*value) && errno != ERANGE)) return "not a finite number";
    if (isinf(*value)) return "a number too large";
    return NULL;
}

static int read_table(const char *path, Table *t) {
    static const char kByteOrderMark[] = "\xEF\xBB\xBF";
    char line[MAX_LINE];
    char *text;
    char *cells[MAX_GROUPS + 2];
    int lineNo = 0, n, i, got, ended;
    size_t length;
    char where[4200];
    FILE *f = fopen(path, "r");
    if (!f) {
        vq_cli_error(path, "%s", strerror(errno));
        return 0;
    }
    t->series = 0;
    t->groups = -1;
    while ((got = read_line(f, line, sizeof line, &length, &ended)) != 0) {
        ++lineNo;
        snprintf(where, sizeof where, "%s:%d", path, lineNo);
        if (got < 0) {
            vq_cli_error(where, "line too long");
            goto fail;
        }
        /* A CR ends a line only before its LF; one anywhere else would cut
         * the line short. */
        if (ended && length > 0 && line[length - 1] == '\r') line[--length] = '\0';
        if (memchr(line, '\r', length)) {
            vq_cli_error(where, "a carriage return inside the line (a line ends with LF or CR LF)");
            goto fail;
        }
        text = line;
        if (lineNo == 1 && length >= 3 && memcmp(line, kByteOrderMark, 3) == 0) text += 3, length -= 3;
        if (!to_code_page(text, length, where)) goto fail;
        n = split(text, cells, MAX_GROUPS + 2);
        if (n == 1 && cells[0][0] == '\0') continue;
        if (n < 2 || n > MAX_GROUPS + 1) {
            vq_cli_error(where, "expected 1 to %d groups", MAX_GROUPS);
            goto fail;
        }
        if (t->groups < 0) {
            t->groups = n - 1;
            for (i = 1; i < n; ++i)
                if (!take_label(t->groupLabels[i - 1], cells[i])) goto long_label;
            continue;
        }
        if (n - 1 != t->groups) {
            vq_cli_error(where, "%d values, expected %d", n - 1, t->groups);
            goto fail;
        }
        if (t->series == MAX_SERIES) {
            vq_cli_error(where, "more than %d series", MAX_SERIES);
            goto fail;
        }
        if (!take_label(t->seriesLabels[t->series], cells[0])) goto long_label;
        for (i = 1; i < n; ++i) {
            const char *fault;
            t->present[t->series][i - 1] = cells[i][0] != '\0';
            if (!t->present[t->series][i - 1]) continue;
            if ((fault = read_number(cells[i], &t->values[t->series][i - 1])) != NULL) {
                vq_cli_error(where, "column %d: %s: '%s'", i + 1, fault, cells[i]);
                goto fail;
            }
        }
        ++t->series;
    }
    fclose(f);
    if (t->series == 0) {
        vq_cli_error(path, "no series");
        return 0;
    }
    return 1;
long_label:
    vq_cli_error(where, "label longer than %d characters", MAX_LABEL);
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
            vq_cli_error(NULL, "--nested: group label '%s' is not 'OUTER INNER'", t->groupLabels[column]);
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

/* Draws the chart as a GIF (or a BMP with its file header) into memory and
 * saves the bytes whole at path: never through a link nor into a FIFO, the
 * old file kept on a failure. The number of bytes saved, or -1 with the
 * message written. */
static long export_image(Graph *graph, const char *path, int bmp, int width, int height) {
    RamFile *ram = NULL;
    void *block = NULL;
    const void *bytes = NULL;
    INT32 count = 0;
    INT16 status;
    char reason[256];
    long size = -1;
    if (bmp) {
        status = ExportBMPtoRamFile(graph, &ram, &count, (INT16)width, (INT16)height, 1);
        if (status == 0) bytes = GetRamFileBuffer(ram);
    } else {
        status = ExportGIFtoMemory(graph, &block, &count, (INT16)width, (INT16)height, 0, 0, NULL, 1);
        bytes = block;
    }
    if (status != 0)
        vq_cli_error(path, "export failed (status %d)", status);
    else if (VqSaveExportFile(path, bytes, (size_t)count, reason, sizeof reason) != 0)
        vq_cli_error(path, "not written: %s", reason);
    else
        size = count;
    if (ram) FreeRamFile(ram);
    if (block) _FreePtr(block, "chartexport", __LINE__);
    return size;
}

/* ---- Chart files ---------------------------------------------------- */

/* A saved chart's look laid over the graph, as a template: flags 223 keep
 * the graph's own data binding and data settings. */
static int apply_template(Graph *graph, const char *path) {
    const INT16 status = Load_TIFFGraph(graph, 223, path);
    if (status != 0) {
        vq_cli_error(path, "not a chart file that loads (status %d)", status);
        return 0;
    }
    return 1;
}

/* Saves the graph as a chart file into a new RAM file: the RAM file, its
 * size in *size, or NULL with *status set. */
static RamFile *save_to_ram(Graph *graph, INT32 flags, INT32 *size, INT16 *status) {
    IOStream stream;
    RamFile *ram = AllocRamFile(0);
    *status = ram ? IOopen(&stream, GetRamFileName(ram), NULL, 1) : 8;
    if (*status == 0) {
        *status = Save_TIFFGraphPath(&stream, graph, flags, 1, 1);
        *size = IOtell(&stream);
        IOclose(&stream);
    }
    if (*status != 0 && ram) {
        FreeRamFile(ram);
        ram = NULL;
    }
    return ram;
}

/* Saves the graph as a chart file, loads that into a new graph bound to
 * the same data, saves the new graph into a RAM file and compares the two
 * saves byte for byte. 1 when both saves are identical. */
static int save_and_reload(Graph *graph, const GraphDataInfo *info, const char *path) {
    const INT32 flags = 255;
    RamFile *first, *second = NULL;
    Graph *again;
    INT32 size = 0, againSize = 0;
    INT16 status;
    char reason[256];
    int same;
    /* Every load ends with PostInitLook: the chart made here gets it once,
     * so that it is what its own file loads as. The file is made in memory
     * and saved whole, so that a failed save names its reason as the
     * images' do. */
    PostInitLook(graph);
    first = save_to_ram(graph, flags, &size, &status);
    if (!first) {
        vq_cli_error(path, "the chart file was not saved (status %d)", status);
        return 0;
    }
    if (VqSaveDocumentFile(path, GetRamFileBuffer(first), (size_t)size, reason, sizeof reason) != 0) {
        vq_cli_error(path, "not written: %s", reason);
        FreeRamFile(first);
        return 0;
    }
    again = AllocGraphPtr();
    if (!again) {
        vq_cli_error(NULL, "out of memory");
        FreeRamFile(first);
        return 0;
    }
    status = SetGraphDataInfo(again, info);
    if (status == 0) status = Load_TIFFGraph(again, flags, path);
    if (status != 0) {
        vq_cli_error(path, "the saved chart does not load again (status %d)", status);
        FreeGraphPtr(again);
        FreeRamFile(first);
        return 0;
    }
    second = save_to_ram(again, flags, &againSize, &status);
    FreeGraphPtr(again);
    if (!second) {
        vq_cli_error(path, "the reloaded chart was not saved again (status %d)", status);
        FreeRamFile(first);
        return 0;
    }
    same = size == againSize && memcmp(GetRamFileBuffer(first), GetRamFileBuffer(second), (size_t)size) == 0;
    printf("%s: %ld bytes; reloaded into a new chart and saved again: %ld bytes, %s\n", path, (long)size,
           (long)againSize, same ? "identical" : "DIFFERENT");
    FreeRamFile(first);
    FreeRamFile(second);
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
        vq_cli_error(NULL, "the %s chart is drawn in part: status %d%s", GetGraphTypeName(graph), status,
                status == 792 ? " (a 3D scatter chart has no risers; its cube is drawn)" : "");
}

/* ---- The host's look ------------------------------------------------ */

/* Distinct series colours, as 16-bit red, green and blue; used in turn. */
static const UINT16 kPalette[][3] = {
    {0x1F1F, 0x7777, 0xB4B4}, {0xFFFF, 0x7F7F, 0x0E0E}, {0x2C2C, 0xA0A0, 0x2C2C}, {0xD6D6, 0x2727, 0x2828},
    {0x9494, 0x6767, 0xBDBD}, {0x8C8C, 0x5656, 0x4B4B}, {0xE3E3, 0x7777, 0xC2C2}, {0x7F7F, 0x7F7F, 0x7F7F},
    {0xBCBC, 0xBDBD, 0x2222}, {0x1717, 0xBEBE, 0xCFCF}};
#define PALETTE_SIZE ((int)(sizeof kPalette / sizeof kPalette[0]))

/* Each series in its own colour. The colour records exist once the chart
 * has been bound to its data, which a dry run does. A new colour hides the
 * series' line: with series lines asked for, it is shown again in the
 * series' colour. */
static int set_series_colours(Graph *graph, int series, int width, int height, int lines) {
    INT16 bySeries = 1, shown = 0;
    int s;
    if (SetGraphAttrSL(graph, NULL, 12, &bySeries) != 1 || dry_run(graph, width, height, 1, 1, 0) < 0) return 0;
    for (s = 0; s < series; ++s) {
        INT16 record[4];
        record[0] = (INT16)s;
        memcpy(&record[1], kPalette[s % PALETTE_SIZE], sizeof kPalette[0]);
        if (SetGraphAttrSL(graph, NULL, 450, record) != 1) return 0;
        if (lines && (SetObjectAttr(graph, 258, (INT16)s, -3, 486, &shown) != 1 ||
                      SetObjectAttr(graph, 258, (INT16)s, -3, 487, (void *)kPalette[s % PALETTE_SIZE]) != 1))
            return 0;
    }
    return 1;
}

/* A white page, and the texts the look shows in black: title, value-axis
 * and category labels, data labels. The engine's own look hides them. */
static int show_texts(Graph *graph) {
    static const INT16 objects[] = {5, 296, 272, 290, 260};
    const UINT16 black[3] = {0, 0, 0}, white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    INT16 shown = 0;
    size_t i;
    if (SetObjectAttr(graph, 1, -3, -3, 464, (void *)white) != 1) return 0;
    for (i = 0; i < sizeof objects / sizeof objects[0]; ++i)
        if (SetObjectAttr(graph, objects[i], -3, -3, 473, &shown) != 1 ||
            SetObjectAttr(graph, objects[i], -3, -3, 474, (void *)black) != 1)
            return 0;
    return 1;
}

/* The elements laid out by the engine's measuring placement: the title
 * when there is one, room for the value-axis labels, the category labels
 * and the data labels, font sizes reset first. The engine measures labels
 * only within the room the frame leaves them, so the frame starts well
 * inside and is then moved out to the limits. */
static INT16 default_place_flags(const char *title, int labels) {
    return (INT16)(0x1000 | 0x4000 | 0x0001 | 0x0200 | 0x0800 | (title[0] ? 0x0002 : 0) | (labels ? 0x2000 : 0));
}

static INT16 place(Graph *graph, INT16 flags, int width, int height) {
    INT16 inside[4] = {-8000, 14500, 14500, -8000};
    if (SetGraphAttrSL(graph, NULL, 492, inside) != 1) return 10;
    return KX_PlaceDefaultElements(graph, flags, 0, (INT16)width, (INT16)height);
}

/* What a status of the drawing says, for the message. */
static const char *status_text(INT16 status) {
    switch (status) {
        case 2: return " (the engine does not draw this chart type)";
        case 9: return " (chart type not available)";
        case 16: return " (nothing to draw)";
        default: return "";
    }
}

/* ---- Options --------------------------------------------------------- */

enum {
    OPT_LAYOUT = 0x200, OPT_LABELS, OPT_RING, OPT_PLACE, OPT_TEMPLATE, OPT_SAVE_CHART, OPT_SERIES_LINES,
    OPT_CONNECTED, OPT_STEPS, OPT_USER_LINE, OPT_VIEW, OPT_AUTO_FIT, OPT_NESTED, OPT_DEPTH, OPT_PLAIN
};

typedef struct Options {
    const char *type, *input, *output, *templatePath, *chartPath;
    int width, height, layout, labels, ring, userLines, lineCodes, nested, autoFit, plain;
    INT16 seriesLineCodes[3];
    REAL userValues[4];
    long place, view, depthAngle, depthPercent;
} Options;

static const char *const kLayouts[] = {"plain", "stacked", "side", "percent"};

/* 0 to go on, -1 after --help or --version, else the exit status. */
static int parse(int argc, char **argv, Options *o, Table *table) {
    static const struct option kLong[] = {
        {"type", required_argument, NULL, 't'},           {"title", required_argument, NULL, 'T'},
        {"size", required_argument, NULL, 's'},           {"layout", required_argument, NULL, OPT_LAYOUT},
        {"labels", no_argument, NULL, OPT_LABELS},        {"ring", no_argument, NULL, OPT_RING},
        {"place", required_argument, NULL, OPT_PLACE},    {"template", required_argument, NULL, OPT_TEMPLATE},
        {"save-chart", required_argument, NULL, OPT_SAVE_CHART},
        {"series-lines", no_argument, NULL, OPT_SERIES_LINES},
        {"connected", no_argument, NULL, OPT_CONNECTED},  {"steps", no_argument, NULL, OPT_STEPS},
        {"user-line", required_argument, NULL, OPT_USER_LINE},
        {"view", required_argument, NULL, OPT_VIEW},      {"auto-fit", no_argument, NULL, OPT_AUTO_FIT},
        {"nested", no_argument, NULL, OPT_NESTED},        {"depth", required_argument, NULL, OPT_DEPTH},
        {"plain", no_argument, NULL, OPT_PLAIN},          VQ_CLI_STANDARD_OPTIONS,
        {NULL, 0, NULL, 0}};
    int c, k;
    char extra;
    while ((c = vq_cli_getopt(argc, argv, "t:T:s:h", kLong)) != -1) {
        char *end = NULL;
        switch (c) {
            case 't': o->type = optarg; break;
            case 'T': table->title = optarg; break;
            case 's':
                if (sscanf(optarg, "%dx%d%c", &o->width, &o->height, &extra) != 2 || o->width < 1 || o->height < 1 ||
                    o->width > 8192 || o->height > 8192)
                    return vq_cli_usage_error("bad size '%s' (1x1 to 8192x8192)", optarg);
                break;
            case OPT_LAYOUT:
                for (o->layout = 0; o->layout < 4 && strcmp(optarg, kLayouts[o->layout]) != 0; ++o->layout) {
                }
                if (o->layout == 4) return vq_cli_usage_error("unknown layout '%s'", optarg);
                break;
            case OPT_TEMPLATE: o->templatePath = optarg; break;
            case OPT_SAVE_CHART: o->chartPath = optarg; break;
            case OPT_LABELS: o->labels = 1; break;
            case OPT_RING: o->ring = 1; break;
            case OPT_PLAIN: o->plain = 1; break;
            case OPT_SERIES_LINES:
            case OPT_CONNECTED:
            case OPT_STEPS: {
                const INT16 code = c == OPT_SERIES_LINES ? 97 : c == OPT_CONNECTED ? 98 : 100;
                for (k = 0; k < o->lineCodes && o->seriesLineCodes[k] != code; ++k) {
                }
                if (k == o->lineCodes) o->seriesLineCodes[o->lineCodes++] = code;
                break;
            }
            case OPT_USER_LINE: {
                const char *fault;
                if (o->userLines == 4) return vq_cli_usage_error("at most four user lines");
                if ((fault = read_number(optarg, &o->userValues[o->userLines])) != NULL)
                    return vq_cli_usage_error("bad --user-line value: %s (%s)", optarg, fault);
                ++o->userLines;
                break;
            }
            case OPT_NESTED: o->nested = 1; break;
            case OPT_PLACE:
                o->place = strtol(optarg, &end, 0);
                if (!end || *end || o->place < 0 || o->place > 0xFFFF)
                    return vq_cli_usage_error("bad --place flags: %s", optarg);
                break;
            case OPT_VIEW:
                o->view = strtol(optarg, &end, 10);
                if (*end != '\0' || o->view < 1 || o->view > 16)
                    return vq_cli_usage_error("bad --view preset: %s (1 to 16)", optarg);
                break;
            case OPT_DEPTH:
                if (sscanf(optarg, "%ld,%ld%c", &o->depthAngle, &o->depthPercent, &extra) != 2 ||
                    o->depthAngle < -360 || o->depthAngle > 360 || o->depthPercent < 0 || o->depthPercent > 100)
                    return vq_cli_usage_error("bad --depth '%s' (ANGLE -360..360, PERCENT 0..100)", optarg);
                break;
            case OPT_AUTO_FIT: o->autoFit = 1; break;
            default: {
                const int status = vq_cli_common_option(c, argv, kHelp);
                return status == 0 ? -1 : status;
            }
        }
    }
    if (optind < argc) o->input = argv[optind++];
    if (optind < argc) o->output = argv[optind++];
    if (optind < argc) return vq_cli_usage_error("unexpected argument '%s'", argv[optind]);
    if (!o->input) return vq_cli_usage_error("no table named");
    if (!o->output) return vq_cli_usage_error("no output named");
    return 0;
}

/* ---- The chart ------------------------------------------------------- */

/* Candles: a VJapaneseStock table gives each series four lines, its open,
 * high, low and close. The engine reads a point's four items down
 * consecutive rows in the order high, low, open, close once the chart's
 * format variant switches open and close on (code 16, variant 3) and its
 * items run down rows (code 17). */
enum { kCandleLines = 4, kCandleVariant = 3 };

static int is_candles(Graph *graph) { return strcmp(GetGraphTypeName(graph), "VJapaneseStock") == 0; }

/* 0 with the message when the table does not give whole series of candles
 * or the chart takes neither setting. */
static int set_candles(Graph *graph, const Table *t, const char *input) {
    INT16 variant = kCandleVariant, down = 1;
    if (t->series % kCandleLines != 0) {
        vq_cli_error(input, "%d price lines: a VJapaneseStock table gives each series four (open, high, low, close)",
                     t->series);
        return 0;
    }
    if (SetGraphAttrSL(graph, NULL, 16, &variant) != 1 || SetGraphAttrSL(graph, NULL, 17, &down) != 1) {
        vq_cli_error(NULL, "the VJapaneseStock chart takes no open and close");
        return 0;
    }
    return 1;
}

/* A candle's wicks and a rising (hollow) candle's outline are drawn with
 * its series' border, which a new chart hides: shown in the series' colour. */
static int show_candle_borders(Graph *graph, int series) {
    INT16 shown = 0;
    int s;
    for (s = 0; s < series; ++s)
        if (SetObjectAttr(graph, 350, (INT16)s, -3, 486, &shown) != 1 ||
            SetObjectAttr(graph, 350, (INT16)s, -3, 487, (void *)kPalette[s % PALETTE_SIZE]) != 1)
            return 0;
    return 1;
}

/* Each series' lines from the table's order into the engine's. The first
 * line keeps its label, which names the series. */
static void order_candle_lines(Table *t) {
    static const int kFromLine[kCandleLines] = {1, 2, 0, 3}; /* high, low, open, close */
    REAL values[kCandleLines][MAX_GROUPS];
    char present[kCandleLines][MAX_GROUPS];
    int s, k;
    for (s = 0; s + kCandleLines <= t->series; s += kCandleLines) {
        memcpy(values, t->values[s], sizeof values);
        memcpy(present, t->present[s], sizeof present);
        for (k = 0; k < kCandleLines; ++k) {
            memcpy(t->values[s + k], values[kFromLine[k]], sizeof values[0]);
            memcpy(t->present[s + k], present[kFromLine[k]], sizeof present[0]);
        }
    }
}

/* Builds the chart of the table as the options ask; 0 on success, else
 * the exit status (the message written). */
static int build(Graph *graph, GraphDataInfo *info, Table *table, const Options *o, INT16 *levelSizes) {
    const char *type = o->type;
    const int is3D = strncmp(type, "3D.", 3) == 0;
    INT16 status, index = GetGraphTypeIndexFromName(type);
    int i, series;
    if (index < 0) return vq_cli_usage_error("unknown chart type '%s'", type);
    memset(info, 0, sizeof *info);
    info->pfnValue = value_cb;
    info->pfnString = string_cb;
    info->pfnSummary = summary_cb;
    info->nPages = 1;
    info->nRows = (INT16)table->series;
    info->nColumns = (INT16)table->groups;
    info->pContext = table;
    if (o->nested) {
        info->pfnNestedInfo = nested_info_cb;
        info->nNestedLevels = 2;
        info->pLevelSizes = levelSizes;
    }
    status = SetGraphType(graph, index, type);
    if (status == 0) status = SetGraphDataInfo(graph, info);
    if (status != 0) return vq_cli_error(o->input, "the chart cannot take the table (status %d)", status);
    if (is_candles(graph) && !set_candles(graph, table, o->input)) return 1;
    series = is_candles(graph) ? table->series / kCandleLines : table->series;
    if (is3D) {
        INT16 on = 1;
        if (!set_3d(graph, type, o->view ? (INT16)o->view : 1) || (o->autoFit && SetGraphAttrSL(graph, NULL, 256, &on) != 1))
            return vq_cli_error(NULL, "the %s chart cannot take the view", type);
    } else if (o->view || o->autoFit) {
        return vq_cli_usage_error("--%s needs a 3D chart type", o->view ? "view" : "auto-fit");
    } else {
        /* The engine answers the types it does not draw with a status and a
         * blank image: say so instead of writing one. */
        status = dry_run(graph, o->width, o->height, 1, 1, 0);
        if (status != 0)
            return vq_cli_error(NULL, "the engine did not draw the %s chart: status %d%s", type, status,
                                status_text(status));
    }
    if (o->depthPercent >= 0) {
        INT16 on = 1, angle = (INT16)o->depthAngle, percent = (INT16)o->depthPercent;
        if (SetGraphAttrSL(graph, NULL, 21, &on) != 1 || SetGraphAttrSL(graph, NULL, 18, &angle) != 1 ||
            SetGraphAttrSL(graph, NULL, 20, &percent) != 1)
            return vq_cli_usage_error("a %s chart has no depth look", type);
    }
    if (o->layout >= 0 && !set_layout(graph, type, o->layout))
        return vq_cli_usage_error("a %s chart has no %s layout", type, kLayouts[o->layout]);
    /* Bars stand side by side unless asked otherwise. */
    if (o->layout < 0 && !o->plain && preset_family(type) == 2 && !set_layout(graph, type, 2))
        return vq_cli_error(NULL, "a %s chart has no side-by-side layout", type);
    if (o->ring && !set_ring(graph, type)) return vq_cli_usage_error("a %s chart has no ring layout", type);
    if (!o->plain && !is3D && (!set_series_colours(graph, series, o->width, o->height, o->lineCodes > 0) || !show_texts(graph)))
        return vq_cli_error(NULL, "the %s chart takes no series colours or labels", type);
    if (!o->plain && is_candles(graph) && !show_candle_borders(graph, series))
        return vq_cli_error(NULL, "the %s chart takes no series borders", type);
    if (o->labels) {
        INT16 values = 1, size = 500, shown = 0;
        UINT16 black[3] = {0, 0, 0};
        if (SetGraphAttrSL(graph, NULL, 113, &values) != 1 || SetObjectAttr(graph, 260, -3, -3, 482, &size) != 1 ||
            SetObjectAttr(graph, 260, -3, -3, 473, &shown) != 1 || SetObjectAttr(graph, 260, -3, -3, 474, black) != 1)
            return vq_cli_error(NULL, "the chart takes no value labels");
    }
    if (o->lineCodes && !set_series_lines(graph, series, o->seriesLineCodes, o->lineCodes))
        return vq_cli_error(NULL, "the chart takes no series lines");
    for (i = 0; i < o->userLines; ++i)
        if (!set_user_line(graph, i, o->userValues[i])) return vq_cli_error(NULL, "the chart takes no user line");
    if (o->nested) {
        /* The category labels of both levels share one font, shown black at
         * a readable size (the look's own is too small to read). */
        UINT16 black[3] = {0, 0, 0};
        INT16 shown = 0, size = 600;
        if (SetObjectAttr(graph, 364, -3, -3, 474, black) != 1 || SetObjectAttr(graph, 364, -3, -3, 473, &shown) != 1 ||
            SetObjectAttr(graph, 364, -3, -3, 482, &size) != 1)
            return vq_cli_error(NULL, "the chart takes no category label colour");
    }
    if (o->templatePath) {
        if (!apply_template(graph, o->templatePath)) return 1;
        /* The template may bring the candles' type, or another chart's
         * data look over the table's. */
        if (is_candles(graph) && !set_candles(graph, table, o->input)) return 1;
    }
    if (is_candles(graph)) order_candle_lines(table);
    if (o->place >= 0 || (!o->plain && !is3D)) {
        const INT16 flags = o->place >= 0 ? (INT16)(unsigned short)o->place : default_place_flags(table->title, o->labels);
        status = o->place >= 0 ? KX_PlaceDefaultElements(graph, flags, 0, (INT16)o->width, (INT16)o->height)
                               : place(graph, flags, o->width, o->height);
        if (status != 0) return vq_cli_error(NULL, "the default placement failed (status %d)", status);
    }
    return 0;
}

int main(int argc, char **argv) {
    static Table table;
    static INT16 levelSizes[MD_MAX_LEVELS];
    static char title[MAX_LINE];
    Options o;
    char gif[4096], bmp[4096];
    GraphDataInfo info;
    Graph *graph;
    long gifSize, bmpSize;
    int rc, failed;

    vq_cli_init("chartexport");
    memset(&o, 0, sizeof o);
    o.type = "Bars";
    o.width = 640;
    o.height = 480;
    o.layout = -1;
    o.place = -1;
    o.depthPercent = -1;
    table.title = "";
    rc = parse(argc, argv, &o, &table);
    if (rc != 0) return rc < 0 ? 0 : rc;
    if (strlen(o.output) + 5 > sizeof gif) return vq_cli_usage_error("output name too long");
    if (strlen(table.title) >= sizeof title) return vq_cli_usage_error("title too long");
    strcpy(title, table.title);
    if (!to_code_page(title, strlen(title), "--title")) return VQ_EXIT_USAGE;
    table.title = title;
    snprintf(gif, sizeof gif, "%s.gif", o.output);
    snprintf(bmp, sizeof bmp, "%s.bmp", o.output);
    if (!read_table(o.input, &table)) return 1;
    if (o.nested && !nested_sizes(&table, levelSizes)) return 1;

    InitVZGLIB();
    graph = AllocGraphPtr();
    if (!graph) {
        FiniVZGLIB();
        return vq_cli_error(NULL, "out of memory");
    }
    rc = build(graph, &info, &table, &o, levelSizes);
    if (rc == 0 && o.chartPath && !save_and_reload(graph, &info, o.chartPath)) rc = 1;
    if (rc != 0) {
        FreeGraphPtr(graph);
        FiniVZGLIB();
        return rc;
    }
    gifSize = export_image(graph, gif, 0, o.width, o.height);
    bmpSize = export_image(graph, bmp, 1, o.width, o.height);
    failed = gifSize < 0 || bmpSize < 0;
    if (!failed && strncmp(o.type, "3D.", 3) == 0) report_3d(graph, o.width, o.height);
    FreeGraphPtr(graph);
    FiniVZGLIB();
    /* Each image is saved on its own: the one that was saved has replaced
     * its old file, the other is as it was before (an older chart's image,
     * or nothing), so the two on disk no longer belong together. */
    if (failed && (gifSize >= 0 || bmpSize >= 0))
        vq_cli_error(gifSize >= 0 ? gif : bmp, "written (%ld bytes), but not %s, which is left as it was",
                     gifSize >= 0 ? gifSize : bmpSize, gifSize >= 0 ? bmp : gif);
    if (failed) return 1;
    printf("%s: %ld bytes\n%s: %ld bytes\n", gif, gifSize, bmp, bmpSize);
    return 0;
}
