/* drvhost's cell commands: a cell query over axis lists and the zero check,
 * over an open connection of the OLE DB for OLAP driver.
 *
 *   query LISTS
 *   zerocheck AXES OPTIONS CONTEXT ROWS COLUMNS
 *
 * LISTS, ROWS and COLUMNS are runs of unique names: ',' between the names of
 * one list (or tuple), ';' between lists; "-" is an empty list and an empty
 * argument no list at all. Separators inside brackets belong to the name.
 * A name is a member's or measure's unique name, a dimension's ("[Years]")
 * for its root, a hierarchy's ("[Products.Brands]") for its root, or "#" and
 * a category id. CONTEXT is one such list, or "-". AXES is 1 rows, 2 columns
 * or 3 both; OPTIONS is "empty", "zero", "empty+zero" or "none". */
#include "drvhost_query.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zrds/ZrdsRecordsC.h"
#include "drvhost_meta.h"

typedef ZRDS_STATUS (*FindDimensionFn)(ZRDS_HDRV, uint16_t, const char *, struct ZRDSC_DIMENSION *);
typedef ZRDS_STATUS (*FindCategoryFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, const char *, struct ZRDSC_CATEGORY *);
typedef ZRDS_STATUS (*VQueryFn)(ZRDS_HDRV, uint16_t, const ZRDS_ID *const *, struct ZRDSC_RESULT *);
typedef uint16_t (*GetErrorFn)(ZRDS_HDRV, uint32_t);
typedef ZRDS_STATUS (*ZeroCheckFn)(uint16_t, ZRDS_HDRV, const uint32_t *, uint32_t, uint32_t, const ZRDS_ID *,
                                   uint32_t *, const ZRDS_ID *, uint32_t *, const ZRDS_ID *, struct ZRDS_ZERO_RESULT *);

#define QUERY_MAX_IDS 8192
#define QUERY_MAX_LISTS 256
#define QUERY_MAX_CELLS 65536

struct Query {
  void *lib;
  const char *prefix;
  ZRDS_HDRV driver;
  uint16_t connection;
};

/* Lists parsed from one argument: their ids, each list ended by 0. */
struct Lists {
  ZRDS_ID ids[QUERY_MAX_IDS];
  int starts[QUERY_MAX_LISTS];
  int count;
  int used;
};

static void *QueryResolve(const struct Query *q, const char *operation) {
  return DrvhostResolve(q->lib, q->prefix, operation);
}

static int FindDimension(const struct Query *q, const char *name, ZRDS_ID *id) {
  FindDimensionFn find = (FindDimensionFn)QueryResolve(q, "FindDimension");
  struct ZRDSC_DIMENSION d;
  if (!find || find(q->driver, q->connection, name, &d) != ZRDS_OK) return 0;
  *id = d.id;
  return 1;
}

static int FindCategory(const struct Query *q, ZRDS_ID dimension, const char *name, ZRDS_ID *id) {
  FindCategoryFn find = (FindCategoryFn)QueryResolve(q, "FindCategory");
  struct ZRDSC_CATEGORY c;
  if (!find || find(q->driver, q->connection, dimension, name, &c) != ZRDS_OK || c.id == 0) return 0;
  *id = c.id;
  return 1;
}

/* The length of the bracketed part at the start of name ("]]" stands for
 * "]"), 0 when it is not closed. */
static size_t BracketedLength(const char *name) {
  if (name[0] != '[') return 0;
  for (size_t i = 1; name[i]; ++i) {
    if (name[i] != ']') continue;
    if (name[i + 1] == ']') {
      ++i;
      continue;
    }
    return i + 1;
  }
  return 0;
}

/* The category a name names; 0 when none. */
static int ResolveName(const struct Query *q, const char *name, ZRDS_ID *id) {
  if (name[0] == '#') {
    char *end = NULL;
    unsigned long n = strtoul(name + 1, &end, 10);
    if (!*end && n <= 0xFFFFFFFFul) *id = (ZRDS_ID)n;
    return !*end;
  }
  size_t first = BracketedLength(name);
  if (first == 0 || first > 1000) return 0;
  char dimension[1024];
  memcpy(dimension, name, first);
  dimension[first] = '\0';
  ZRDS_ID dim = 0;
  int whole = name[first] == '\0';
  if (FindDimension(q, dimension, &dim)) {
    if (whole) *id = dim;
    return whole || FindCategory(q, dim, name, id);
  }
  /* "[Dim.Hierarchy]": the dimension is the text before the dot. */
  char *dot = strchr(dimension, '.');
  if (!dot) return 0;
  dot[0] = ']';
  dot[1] = '\0';
  if (!FindDimension(q, dimension, &dim)) return 0;
  if (!whole) return FindCategory(q, dim, name, id);
  char hierarchy[1100];
  snprintf(hierarchy, sizeof hierarchy, "4%s", name);
  return FindCategory(q, dim, hierarchy, id);
}

/* Splits text into lists of names and resolves each; 0 when a name is not
 * found or there are too many. */
static int ParseLists(const struct Query *q, const char *text, struct Lists *out) {
  out->count = 0;
  out->used = 0;
  if (!*text) return 1;
  char *copy = strdup(text);
  if (!copy) return 0;
  int ok = 1;
  char *p = copy;
  out->starts[out->count++] = 0;
  while (ok) {
    while (*p == ' ' || *p == '\n' || *p == '\t') ++p;
    char *name = p;
    /* The name runs to the next separator outside its brackets. */
    while (*p && *p != ',' && *p != ';') {
      size_t n = *p == '[' ? BracketedLength(p) : 1;
      p += n ? n : 1;
    }
    char sep = *p;
    *p = '\0';
    if (strcmp(name, "-") != 0 && *name) {
      if (out->used + 2 >= QUERY_MAX_IDS || !ResolveName(q, name, &out->ids[out->used])) {
        fprintf(stderr, "drvhost: \"%s\" names no category of the cube\n", name);
        ok = 0;
        break;
      }
      ++out->used;
    }
    if (sep == ',') {
      ++p;
      continue;
    }
    out->ids[out->used++] = 0;
    if (sep == '\0') break;
    if (out->count == QUERY_MAX_LISTS) {
      fprintf(stderr, "drvhost: more than %d lists\n", QUERY_MAX_LISTS);
      ok = 0;
      break;
    }
    out->starts[out->count++] = out->used;
    ++p;
  }
  free(copy);
  return ok;
}

int DrvhostResolveList(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, const char *text,
                       ZRDS_ID *ids, int maximum) {
  static struct Lists lists;
  struct Query q = {lib, prefix, driver, connection};
  if (!ParseLists(&q, text, &lists)) return 0;
  if (lists.count != 1 || lists.used > maximum) {
    if (lists.count != 1)
      fprintf(stderr, "drvhost: \"%s\" is %d lists, not one list of categories\n", text, lists.count);
    else
      fprintf(stderr, "drvhost: \"%s\" names more than %d categories\n", text, maximum - 1);
    return 0;
  }
  memcpy(ids, lists.ids, (size_t)lists.used * sizeof *ids);
  return 1;
}

static int RunQuery(const struct Query *q, const char *text) {
  static struct Lists lists;
  static struct ZRDSC_RESULT results[QUERY_MAX_CELLS];
  VQueryFn vquery = (VQueryFn)QueryResolve(q, "VQuery");
  GetErrorFn getError = (GetErrorFn)QueryResolve(q, "GetError");
  if (!vquery || !getError || !ParseLists(q, text, &lists)) return 1;
  const ZRDS_ID *axes[QUERY_MAX_LISTS + 1];
  unsigned long cells = 1;
  for (int k = 0; k < lists.count; ++k) {
    axes[k] = &lists.ids[lists.starts[k]];
    unsigned long n = 0;
    while (axes[k][n]) ++n;
    cells *= n;
    if (cells > QUERY_MAX_CELLS) cells = QUERY_MAX_CELLS + 1;
  }
  axes[lists.count] = NULL;
  /* The driver refuses what the array could not hold. */
  if (cells > QUERY_MAX_CELLS) cells = 0;
  ZRDS_STATUS status = vquery(q->driver, q->connection, axes, results);
  if (status != ZRDS_OK) return 1;
  printf("cells %lu\n", cells);
  int failed = 0;
  for (unsigned long i = 0; i < cells; ++i) {
    const struct ZRDSC_RESULT *r = &results[i];
    printf("#%lu\tstatus %u\ttype %u\t", i, (unsigned)r->status, (unsigned)r->valueType);
    if (r->valueType == 1) printf("%d\n", (int)r->value.intValue);
    else if (r->valueType == 3) printf("%.17g\n", r->value.doubleValue);
    else printf("-\n");
    failed = failed || r->status == 8;
  }
  if (failed || cells == 0) printf("error %u\n", (unsigned)getError(q->driver, 0));
  return 0;
}

static void PrintFlags(const char *what, const unsigned char *flags, int count) {
  printf("%s", what);
  for (int k = 0; k < count; ++k) printf(" %u", (unsigned)flags[k]);
  printf("\n");
}

static int RunZeroCheck(const struct Query *q, char **argv) {
  static struct Lists context, rows, columns;
  static unsigned char rowFlags[QUERY_MAX_LISTS], columnFlags[QUERY_MAX_LISTS];
  ZeroCheckFn check = (ZeroCheckFn)QueryResolve(q, "ZeroCheck");
  uint32_t axes = (uint32_t)strtoul(argv[1], NULL, 10);
  uint32_t options[4] = {0, strstr(argv[2], "empty") != NULL, 0, strstr(argv[2], "zero") != NULL};
  const char *ctx = strcmp(argv[3], "-") == 0 ? "" : argv[3];
  const char *r = strcmp(argv[4], "-") == 0 ? "" : argv[4], *c = strcmp(argv[5], "-") == 0 ? "" : argv[5];
  if (!check || !ParseLists(q, ctx, &context) || !ParseLists(q, r, &rows) ||
      !ParseLists(q, c, &columns))
    return 1;
  if (context.count > 1) {
    fprintf(stderr, "drvhost: the context is one list\n");
    return 1;
  }
  uint32_t nRows = (uint32_t)rows.count, nColumns = (uint32_t)columns.count;
  memset(rowFlags, 9, sizeof rowFlags);
  memset(columnFlags, 9, sizeof columnFlags);
  struct ZRDS_ZERO_RESULT result = {rowFlags, columnFlags};
  if (check(q->connection, q->driver, options, axes, 0, context.count ? context.ids : NULL, &nRows, rows.ids,
            &nColumns, columns.ids, &result) != ZRDS_OK)
    return 1;
  PrintFlags("rows", rowFlags, rows.count);
  PrintFlags("columns", columnFlags, columns.count);
  return 0;
}

int DrvhostQueryArity(const char *command) {
  if (strcmp(command, "query") == 0) return 1;
  if (strcmp(command, "zerocheck") == 0) return 5;
  return -1;
}

int DrvhostQueryRun(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, char **argv) {
  struct Query q = {lib, prefix, driver, connection};
  if (strcmp(argv[0], "query") == 0) return RunQuery(&q, argv[1]);
  return RunZeroCheck(&q, argv);
}
