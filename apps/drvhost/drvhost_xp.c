/* drvhost's cell query over an Express connection: the context goes to the
 * driver through SetQueryContext, the axes through VQuery, and each cell is
 * printed with its status, value type and value. Categories are named by
 * their codes and found in whichever dimension holds them. */
#include "drvhost_xp.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zrds/ZrdsRecordsC.h"

/* One cell value as the driver writes it: 14 bytes, packed. */
#pragma pack(push, 1)
struct XqResult {
  uint8_t status, reserved;
  uint16_t valueType, scale;
  uint8_t value[8];
};
#pragma pack(pop)
_Static_assert(sizeof(struct XqResult) == 14, "a cell value is 14 bytes");

typedef ZRDS_STATUS (*ListFn)(ZRDS_HDRV, uint16_t, ZRDS_ID *, uint16_t, uint16_t *);
typedef ZRDS_STATUS (*FindCategoryFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, const char *, struct ZRDSC_CATEGORY *);
typedef ZRDS_STATUS (*ContextFn)(ZRDS_HDRV, uint16_t, const ZRDS_ID *);
typedef ZRDS_STATUS (*VQueryFn)(ZRDS_HDRV, uint16_t, const ZRDS_ID *const *, struct XqResult *);
typedef ZRDS_STATUS (*FlushFn)(ZRDS_HDRV, uint16_t);

#define XQ_MAX_AXES 8
#define XQ_MAX_IDS 1024
#define XQ_MAX_CELLS 32767

struct Query {
  void *lib;
  const char *prefix;
  ZRDS_HDRV driver;
  uint16_t connection;
  ZRDS_ID dims[64];
  int dimCount;
};

static void *Resolve(const struct Query *q, const char *operation) {
  char name[64];
  snprintf(name, sizeof name, "%s%s", q->prefix, operation);
  return dlsym(q->lib, name);
}

/* The id of a code, looked up in each dimension in turn; 0 when none has it. */
static ZRDS_ID Find(const struct Query *q, const char *code) {
  FindCategoryFn find = (FindCategoryFn)Resolve(q, "FindCategory");
  for (int d = 0; find && d < q->dimCount; ++d) {
    struct ZRDSC_CATEGORY c;
    if (find(q->driver, q->connection, q->dims[d], code, &c) == ZRDS_OK) return c.id;
  }
  fprintf(stderr, "drvhost: no category \"%s\"\n", code);
  return 0;
}

/* The codes of one line (TAB-separated) as a 0-terminated id list; -1 when
 * one is not found or there are too many. */
static int Ids(const struct Query *q, const char *line, size_t length, ZRDS_ID *ids) {
  int n = 0;
  while (length > 0) {
    const char *tab = memchr(line, '\t', length);
    size_t part = tab ? (size_t)(tab - line) : length;
    char code[1024];
    if (part >= sizeof code || n + 1 >= XQ_MAX_IDS) return -1;
    memcpy(code, line, part);
    code[part] = '\0';
    if (part > 0 && (ids[n++] = Find(q, code)) == 0) return -1;
    line += part + (tab ? 1 : 0);
    length -= part + (tab ? 1 : 0);
  }
  ids[n] = 0;
  return n;
}

int DrvhostXpQuery(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, const char *context,
                   const char *axes) {
  static ZRDS_ID lists[XQ_MAX_AXES][XQ_MAX_IDS];
  static ZRDS_ID contextIds[XQ_MAX_IDS];
  static struct XqResult results[XQ_MAX_CELLS];
  struct Query q = {lib, prefix, driver, connection, {0}, 0};
  ListFn list = (ListFn)Resolve(&q, "GetDimensionList");
  ContextFn setContext = (ContextFn)Resolve(&q, "SetQueryContext");
  VQueryFn vquery = (VQueryFn)Resolve(&q, "VQuery");
  FlushFn flush = (FlushFn)Resolve(&q, "FlushQueries");
  uint16_t count = 0;
  if (!list || !setContext || !vquery || !flush || list(driver, connection, q.dims, 64, &count) != ZRDS_OK) return 1;
  q.dimCount = count < 64 ? count : 64;
  if (Ids(&q, context, strlen(context), contextIds) < 0) return 1;
  const ZRDS_ID *pointers[XQ_MAX_AXES + 1];
  int axisCount = 0;
  long cells = 1;
  for (const char *line = axes; *line != '\0' && axisCount < XQ_MAX_AXES;) {
    const char *end = strchr(line, '\n');
    size_t length = end ? (size_t)(end - line) : strlen(line);
    int n = Ids(&q, line, length, lists[axisCount]);
    if (n <= 0) return 1;
    cells *= n;
    if (cells > XQ_MAX_CELLS) return 1;
    pointers[axisCount] = lists[axisCount];
    ++axisCount;
    line += length + (end ? 1 : 0);
  }
  pointers[axisCount] = NULL;
  memset(results, 0, sizeof results);
  if (setContext(driver, connection, contextIds) != ZRDS_OK ||
      vquery(driver, connection, pointers, results) != ZRDS_OK)
    return 1;
  for (long k = 0; k < cells; ++k) {
    const struct XqResult *r = &results[k];
    printf("cell %ld status %u type %u", k, (unsigned)r->status, (unsigned)r->valueType);
    if (r->valueType == 1) {
      int32_t v;
      memcpy(&v, r->value, sizeof v);
      printf(" value %d", (int)v);
    } else if (r->valueType == 3) {
      double v;
      memcpy(&v, r->value, sizeof v);
      printf(" value %.6f", v);
    }
    printf("\n");
  }
  return flush(driver, connection) == ZRDS_OK ? 0 : 1;
}
