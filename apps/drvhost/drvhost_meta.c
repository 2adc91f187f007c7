/* drvhost's metadata commands: the cube information, the dimension, level
 * and measure lists, the category tree, texts and names, over an open
 * connection of either driver. */
#include "drvhost_meta.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zrds/ZrdsRecordsC.h"
#include "drvhost_xp.h"

/* Looks up each driver entry point by name just before it is used, calls it for the open
   connection and prints what comes back as lines of text. DrvhostMetaRun packs the library,
   prefix, driver and connection into one struct Meta that the static helpers share and never
   change. It tests the command names in turn and hands whatever is left to Lists, so a name should
   first have passed DrvhostMetaArity. Ids flow from List into the record and text calls, and Tree
   follows them downwards by calling itself. */
typedef ZRDS_STATUS (*InfoFn)(ZRDS_HDRV, uint16_t, struct ZRDSC_INFO *);
typedef ZRDS_STATUS (*ListFn)(ZRDS_HDRV, uint16_t, ZRDS_ID *, uint16_t, uint16_t *);
typedef ZRDS_STATUS (*TextFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, uint16_t, char *, uint16_t);
typedef ZRDS_STATUS (*CategoryFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, struct ZRDSC_CATEGORY *);
typedef ZRDS_STATUS (*FindCategoryFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, const char *, struct ZRDSC_CATEGORY *);
typedef ZRDS_STATUS (*DimensionFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, struct ZRDSC_DIMENSION *);
typedef ZRDS_STATUS (*MeasureFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, struct ZRDSC_MEASURE *);
typedef ZRDS_STATUS (*LevelFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, struct ZRDSC_LEVEL *);
typedef ZRDS_STATUS (*ChildrenFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, ZRDS_ID *, uint16_t, uint8_t, uint16_t *);

/* The capacity told to the driver goes through a uint16_t parameter, so this must stay at or below
   65535. */
#define META_MAX_IDS 4096

/* Borrowed handles only: nothing here is freed or closed, and the struct lives on DrvhostMetaRun's
   stack for one command. */
struct Meta {
  void *lib;
  const char *prefix;
  ZRDS_HDRV driver;
  uint16_t connection;
};

/* "zrdspl" and "GetInfo" give "zrdsplGetInfo". A symbol the library lacks comes back as NULL,
   which callers test before they call through the pointer. */
void *DrvhostResolve(void *lib, const char *prefix, const char *operation) {
  char name[64];
  snprintf(name, sizeof name, "%s%s", prefix, operation);
  return dlsym(lib, name);
}

static void *MetaResolve(const struct Meta *m, const char *operation) {
  return DrvhostResolve(m->lib, m->prefix, operation);
}

static void PrintText(const struct Meta *m, ZRDS_ID id, uint16_t type) {
  TextFn text = (TextFn)MetaResolve(m, "GetText");
  char buffer[1024] = "";
  /* A missing text prints as "-" rather than failing the command, so the columns after it keep
     their places. The copy also replaces anything a failed call left in the buffer. */
  if (!text || text(m->driver, m->connection, id, type, buffer, sizeof buffer) != ZRDS_OK) strcpy(buffer, "-");
  printf("\t%s", buffer);
}

/* A list entry point's ids; -1 when it fails. */
static int List(const struct Meta *m, const char *operation, ZRDS_ID *ids) {
  ListFn list = (ListFn)MetaResolve(m, operation);
  uint16_t count = 0;
  if (!list || list(m->driver, m->connection, ids, META_MAX_IDS, &count) != ZRDS_OK) return -1;
  /* The driver's count is not trusted beyond the array: an answer of 5000 is cut to 4096, so
     callers can loop up to the result. */
  return count < META_MAX_IDS ? count : META_MAX_IDS;
}

/* Only the driver's answer matters here and the record is dropped. The result is 1 for success,
   the reverse of the commands' 0. */
int DrvhostLoadInfo(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection) {
  static struct ZRDSC_INFO info;
  InfoFn get = (InfoFn)DrvhostResolve(lib, prefix, "GetInfo");
  return get && get(driver, connection, &info) == ZRDS_OK;
}

static int Info(const struct Meta *m) {
  InfoFn info = (InfoFn)MetaResolve(m, "GetInfo");
  struct ZRDSC_INFO i;
  if (!info || info(m->driver, m->connection, &i) != ZRDS_OK) return 1;
  printf("cube %s server %s type %s\n", i.databaseName, i.serverName, i.serverType);
  printf("dimensions %u levels %u measures %u categories %u measures-dimension %u flags 0x%x\n",
         (unsigned)i.header.dimensionCount, (unsigned)i.header.levelCount, (unsigned)i.header.measureCount,
         (unsigned)i.header.categoryCount, (unsigned)i.header.measuresDimensionId, (unsigned)i.header.flags);
  return 0;
}

static int Lists(const struct Meta *m, const char *command) {
  static ZRDS_ID ids[META_MAX_IDS];
  const char *operation = strcmp(command, "dims") == 0     ? "GetDimensionList"
                          : strcmp(command, "levels") == 0 ? "GetLevelList"
                                                           : "GetMeasureList";
  int n = List(m, operation, ids);
  if (n < 0) return 1;
  /* A record that cannot be read only loses its own columns; the line still gets its id and texts,
     and the list goes on. */
  for (int k = 0; k < n; ++k) {
    printf("#%u", (unsigned)ids[k]);
    if (strcmp(command, "measures") == 0) {
      struct ZRDSC_MEASURE r;
      MeasureFn get = (MeasureFn)MetaResolve(m, "GetMeasure");
      if (get && get(m->driver, m->connection, ids[k], &r) == ZRDS_OK)
      {
        /* The Express driver writes the decimal places in the word before. */
        int decimals = strcmp(m->prefix, "zrdsxp") == 0 ? r.reserved1 : r.decimals;
        printf("\tdecimals %d aggregation %u", decimals, (unsigned)r.aggregation);
      }
    } else if (strcmp(command, "levels") == 0) {
      struct ZRDSC_LEVEL r;
      LevelFn get = (LevelFn)MetaResolve(m, "GetLevel");
      if (get && get(m->driver, m->connection, ids[k], &r) == ZRDS_OK) printf("\tdimension #%u", (unsigned)r.dimensionId);
    }
    PrintText(m, ids[k], 0);
    PrintText(m, ids[k], 2);
    if (strcmp(command, "measures") == 0) PrintText(m, ids[k], 5);
    printf("\n");
  }
  return 0;
}

/* One category with its texts and counts, then its children to `depth`. */
static int Tree(const struct Meta *m, ZRDS_ID id, int indent, int depth, char how) {
  CategoryFn get = (CategoryFn)MetaResolve(m, "GetCategory");
  ChildrenFn children = (ChildrenFn)MetaResolve(m, "GetChildren");
  struct ZRDSC_CATEGORY c;
  if (!get || !children || get(m->driver, m->connection, id, &c) != ZRDS_OK) return 1;
  /* The width argument indents two blanks a level, so indent 3 gives six. The mark tells how the
     category was reached: a blank for a root, '+' from the rollup 1 pass, '~' from the rollup 0
     pass. */
  printf("%*s%c#%u", indent * 2, "", how, (unsigned)id);
  for (uint16_t type = 0; type <= 2; ++type) PrintText(m, id, type);
  printf("\t[%u %u %u %u]\n", (unsigned)c.childCount, (unsigned)c.stepchildCount, (unsigned)c.parentCount,
         (unsigned)c.stepparentCount);
  /* Depth 0 or less prints the category alone. Besides a category without children, this is what
     ends the recursion. */
  if (depth <= 0) return 0;
  for (int rollup = 1; rollup >= 0; --rollup) {
    /* Each call needs a list of its own, because the recursion below runs while this one is still
       being walked; a static array would be overwritten by the first child. */
    ZRDS_ID *ids = calloc(META_MAX_IDS, sizeof *ids);
    uint16_t count = 0;
    int failed = !ids || children(m->driver, m->connection, id, ids, META_MAX_IDS, (uint8_t)rollup, &count) != ZRDS_OK;
    /* The first failing child stops the loop, and the list is freed before the failure is passed
       up. Lines already printed stay. */
    for (uint16_t k = 0; !failed && k < count && k < META_MAX_IDS; ++k)
      failed = Tree(m, ids[k], indent + 1, depth - 1, rollup ? '+' : '~');
    free(ids);
    if (failed) return 1;
  }
  return 0;
}

static int Find(const struct Meta *m, const char *dimension, const char *name) {
  FindCategoryFn find = (FindCategoryFn)MetaResolve(m, "FindCategory");
  struct ZRDSC_CATEGORY c;
  /* The id is read as plain decimal without a '#'; text that does not start with a number becomes
     id 0. */
  if (!find || find(m->driver, m->connection, (ZRDS_ID)strtoul(dimension, NULL, 10), name, &c) != ZRDS_OK) return 1;
  printf("#%u level #%u dimension #%u children %u\n", (unsigned)c.id, (unsigned)c.levelId, (unsigned)c.dimensionId,
         (unsigned)c.childCount);
  return 0;
}

int DrvhostMetaArity(const char *command) {
  static const struct {
    const char *name;
    int arguments;
  } kCommands[] = {{"info", 0}, {"dims", 0}, {"levels", 0}, {"measures", 0}, {"tree", 1}, {"text", 2}, {"find", 2},
                   {"xpquery", 2}};
  /* 0 is a valid answer, for a command without arguments, so callers must test for a negative
     result. The caller also steps by this number: after "tree 2" it moves on 1 + 1 words. */
  for (size_t k = 0; k < sizeof kCommands / sizeof kCommands[0]; ++k)
    if (strcmp(command, kCommands[k].name) == 0) return kCommands[k].arguments;
  return -1;
}

int DrvhostMetaRun(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, char **argv) {
  struct Meta m = {lib, prefix, driver, connection};
  const char *command = argv[0];
  if (strcmp(command, "info") == 0) return Info(&m);
  if (strcmp(command, "tree") == 0) {
    /* Static is fine here, unlike in Tree: the recursion never touches this array, which must stay
       intact until the last root is done. */
    static ZRDS_ID roots[META_MAX_IDS];
    /* With "tree 2" the depth runs 2, 1, 0, so the root, its children and their children are
       printed. */
    int depth = atoi(argv[1]), n = List(&m, "GetDimensionList", roots);
    if (n < 0) return 1;
    DimensionFn dimension = (DimensionFn)MetaResolve(&m, "GetDimension");
    for (int k = 0; k < n; ++k) {
      /* A dimension's root category: the dimension itself in one driver, a
       * category of its own in the other. */
      struct ZRDSC_DIMENSION d;
      if (!dimension || dimension(m.driver, m.connection, roots[k], &d) != ZRDS_OK) return 1;
      if (Tree(&m, d.rootCategoryId, 0, depth, ' ')) return 1;
    }
    return 0;
  }
  if (strcmp(command, "text") == 0) {
    /* This command succeeds even when the driver has no such text; the output is then "-". */
    PrintText(&m, (ZRDS_ID)strtoul(argv[1], NULL, 10), (uint16_t)atoi(argv[2]));
    printf("\n");
    return 0;
  }
  if (strcmp(command, "find") == 0) return Find(&m, argv[1], argv[2]);
  if (strcmp(command, "xpquery") == 0) return DrvhostXpQuery(lib, prefix, driver, connection, argv[1], argv[2]);
  return Lists(&m, command);
}
