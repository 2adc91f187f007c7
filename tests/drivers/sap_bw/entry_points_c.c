/* Loads the OLE DB for OLAP driver the way a C host does: dlopen, every entry
 * point resolved by name, then the housekeeping calls.
 * Usage: entry_points_c <path of libzrdsbw32.so> <scratch directory> [<program directory>]
 * With the program directory of the build, the sample cube is opened through
 * the provider and the metadata entry points are asked about it. */
#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zrds/ZrdsDriver.h"
#include "zrds/ZrdsRecordsC.h"

/* The version record as the interface lays it out: four 32-bit numbers. */
struct ZRDS_VERSION {
  uint32_t major, minor, build, revision;
};

typedef ZRDS_HDRV (*InitialFn)(const char *);
typedef ZRDS_STATUS (*FinalFn)(ZRDS_HDRV);
typedef ZRDS_STATUS (*VersionFn)(uint32_t, struct ZRDS_VERSION *);
typedef ZRDS_STATUS (*DbInfoFn)(ZRDS_HDRV, uint32_t, const char *, const char *, const char *, char *, uint16_t,
                                char *, uint32_t);
typedef ZRDS_STATUS (*SetOptionsFn)(ZRDS_HDRV, uint32_t, uint32_t);
typedef uint16_t (*GetErrorFn)(ZRDS_HDRV, uint32_t);
typedef ZRDS_STATUS (*SetErrorFn)(ZRDS_HDRV, uint32_t, uint16_t);
typedef ZRDS_STATUS (*ExplainFn)(ZRDS_HDRV, uint16_t, char *, uint16_t);
typedef ZRDS_STATUS (*ListFn)(ZRDS_HDRV, uint32_t, char *, uint16_t);
typedef ZRDS_STATUS (*ServerListFn)(ZRDS_HDRV, uint32_t, uint32_t, char *, uint16_t);
typedef ZRDS_STATUS (*TerminateFn)(ZRDS_HDRV, uint32_t);
typedef ZRDS_STATUS (*DecodeFn)(ZRDS_HDRV, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
typedef uint16_t (*OpenFn)(ZRDS_HDRV, ZRDS_HWND, uint32_t, const char *, const char *, const char *, const char *,
                           const char *, uint32_t, uint32_t, uint32_t);

static int failures = 0;

#define CHECK(cond)                                                    \
  do {                                                                 \
    if (!(cond)) {                                                     \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                      \
    }                                                                  \
  } while (0)

static const struct ZRDS_ENTRY_POINT kEntries[] = {
    ZRDS_COMMON_ENTRY_POINTS(ZRDS_ENTRY_POINT_ROW) ZRDS_PL_ENTRY_POINTS(ZRDS_ENTRY_POINT_ROW)};

static void *Resolve(void *lib, const char *operation) {
  char name[64];
  snprintf(name, sizeof name, "zrdspl%s", operation);
  return dlsym(lib, name);
}

static void WriteIni(const char *dir) {
  char path[1024];
  snprintf(path, sizeof path, "%s/vorquay.ini", dir);
  FILE *f = fopen(path, "w");
  if (!f) {
    perror(path);
    exit(2);
  }
  fprintf(f, "[Vorquay Server - capi]\nLogfile=%s/capi.log\nLogtiming=1\n", dir);
  fclose(f);
}

static void CheckEntryTable(void *lib) {
  size_t n = sizeof kEntries / sizeof kEntries[0];
  size_t i;
  for (i = 0; i < n; ++i) {
    if (!Resolve(lib, kEntries[i].operation)) {
      fprintf(stderr, "entry point zrdspl%s (ordinal %u) does not resolve\n", kEntries[i].operation,
              (unsigned)kEntries[i].ordinal);
      ++failures;
    }
  }
  CHECK(n == 42);
}

static void CheckVersion(void *lib) {
  VersionFn version = (VersionFn)Resolve(lib, "GetDriverAPIVersion");
  struct ZRDS_VERSION v = {0, 0, 0, 0};
  CHECK(version(0, NULL) == ZRDS_FAILED);
  CHECK(version(12345, &v) == ZRDS_OK);
  CHECK(v.major == 1 && v.minor == 0 && v.build == 275 && v.revision == 16);
}

static void CheckDbInfo(void *lib, ZRDS_HDRV drv) {
  DbInfoFn dbinfo = (DbInfoFn)Resolve(lib, "GetDBInfo");
  char buf[16], second[4] = "xyz";
  memset(buf, '#', sizeof buf);
  CHECK(dbinfo(drv, 0, "a", "b", "c", buf, 5, second, 0) == ZRDS_FAILED);
  CHECK(buf[0] == '#' && strcmp(second, "xyz") == 0);
  CHECK(dbinfo(drv, 0, "a", "b", "c", buf, 6, second, 0) == ZRDS_OK);
  CHECK(strcmp(buf, "a;b;c") == 0 && second[0] == '\0');
  CHECK(dbinfo(NULL, 0, "a", "b", "c", buf, 6, NULL, 0) == ZRDS_FAILED);
}

static void CheckErrors(void *lib, ZRDS_HDRV drv) {
  GetErrorFn getError = (GetErrorFn)Resolve(lib, "GetError");
  SetErrorFn setError = (SetErrorFn)Resolve(lib, "SetError");
  ExplainFn explain = (ExplainFn)Resolve(lib, "Explain");
  OpenFn open = (OpenFn)Resolve(lib, "Open");
  char text[256];

  CHECK(setError(drv, 0, 43) == ZRDS_OK);
  CHECK(getError(drv, 0) == 43);
  CHECK(explain(drv, 0, text, sizeof text) == ZRDS_OK);
  CHECK(strcmp(text, "OLE DB for OLAP - key value not found in the cache") == 0);
  CHECK(getError(drv, 0) == 0); /* Explain clears the error */

  CHECK(setError(drv, 0, 83) == ZRDS_OK);
  CHECK(explain(drv, 0, text, 8) == ZRDS_OK);
  CHECK(strcmp(text, "OLE DB ") == 0); /* cut to the length less one */

  CHECK(setError(drv, 0, 1030) == ZRDS_OK); /* a number without a text */
  strcpy(text, "unchanged");
  CHECK(explain(drv, 0, text, sizeof text) == ZRDS_OK);
  CHECK(text[0] == '\0');

  /* A failed open leaves an error number (146 for a refused logon carries
   * no text, so only the number is checked). */
  CHECK(open(drv, NULL, 1, "OLE DB for OLAP;srv;MSOLAP;CUBE=Sales", "u", "p", "", "", 0, 0, 0) == 0);
  CHECK(getError(drv, 0) != 0);
  CHECK(explain(drv, 0, text, sizeof text) == ZRDS_OK);

  CHECK(getError(NULL, 0) == ZRDS_FAILED);
}

/* Lists, client end and drill-through: none of them records an error. */
static void CheckHousekeeping(void *lib, ZRDS_HDRV drv) {
  SetErrorFn setError = (SetErrorFn)Resolve(lib, "SetError");
  GetErrorFn getError = (GetErrorFn)Resolve(lib, "GetError");
  char buf[64];
  CHECK(setError(drv, 0, 43) == ZRDS_OK);
  strcpy(buf, "unchanged");
  CHECK(((ListFn)Resolve(lib, "GetDLLList"))(drv, 0, buf, sizeof buf) == ZRDS_OK);
  CHECK(buf[0] == '\0');
  CHECK(((ServerListFn)Resolve(lib, "GetServerList"))(drv, 0, 0, buf, sizeof buf) == ZRDS_OK);
  CHECK(strcmp(buf, "localhost") == 0);
  CHECK(((ServerListFn)Resolve(lib, "GetServerList"))(drv, 0, 0, buf, 4) == ZRDS_OK);
  CHECK(buf[0] == '\0'); /* too long for the buffer: the empty text */
  CHECK(((TerminateFn)Resolve(lib, "TerminateClient"))(drv, 7) == ZRDS_OK);
  CHECK(((DecodeFn)Resolve(lib, "DecodeContext"))(drv, 0, 0, 0, 0, 0) == ZRDS_FAILED);
  CHECK(getError(drv, 0) == 43);
}

/* The whole text of a file in `dir` whose name starts with `prefix`, or NULL. */
static char *ReadFileStartingWith(const char *dir, const char *prefix) {
  char path[1024];
  DIR *d = opendir(dir);
  struct dirent *e;
  char *text = NULL;
  FILE *f;
  long size;
  if (!d) return NULL;
  path[0] = '\0';
  while ((e = readdir(d)) != NULL)
    if (strncmp(e->d_name, prefix, strlen(prefix)) == 0) snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
  closedir(d);
  if (!path[0] || !(f = fopen(path, "rb"))) return NULL;
  fseek(f, 0, SEEK_END);
  size = ftell(f);
  fseek(f, 0, SEEK_SET);
  text = calloc((size_t)size + 1, 1);
  if (text && fread(text, 1, (size_t)size, f) != (size_t)size) text[0] = '\0';
  fclose(f);
  return text;
}

typedef ZRDS_STATUS (*InfoFn)(ZRDS_HDRV, uint16_t, struct ZRDSC_INFO *);
typedef ZRDS_STATUS (*IdListFn)(ZRDS_HDRV, uint16_t, ZRDS_ID *, uint16_t, uint16_t *);
typedef ZRDS_STATUS (*DimensionFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, struct ZRDSC_DIMENSION *);
typedef ZRDS_STATUS (*MeasureFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, struct ZRDSC_MEASURE *);
typedef ZRDS_STATUS (*CloseFn)(ZRDS_HDRV, uint16_t);

/* GetInfo of one flavour of the sample cube against its lists. */
static void CheckInfo(void *lib, ZRDS_HDRV drv, const char *provider, uint32_t flags) {
  char name[128];
  struct ZRDSC_INFO info;
  ZRDS_ID ids[64];
  uint16_t n = 0, k;
  uint32_t categories = 0;
  uint16_t connection;
  snprintf(name, sizeof name, "OLE DB for OLAP;localhost;%s;CATALOG=sales;CUBE=Sales", provider);
  connection = ((OpenFn)Resolve(lib, "Open"))(drv, NULL, 1, name, NULL, NULL, NULL, NULL, 0, 0, 0);
  CHECK(connection != 0);
  if (connection == 0) return;
  CHECK(((InfoFn)Resolve(lib, "GetInfo"))(drv, connection, &info) == ZRDS_OK);
  CHECK(info.header.flags == flags);
  CHECK(info.header.marker == 1 && info.header.markerSize == 32);
  CHECK(((IdListFn)Resolve(lib, "GetDimensionList"))(drv, connection, ids, 64, &n) == ZRDS_OK);
  CHECK(n == info.header.dimensionCount && n > 0);
  CHECK(n > 0 && ids[n - 1] == info.header.measuresDimensionId); /* the measures dimension comes last */
  for (k = 0; k < n && k < 64; ++k) {
    struct ZRDSC_DIMENSION d;
    CHECK(((DimensionFn)Resolve(lib, "GetDimension"))(drv, connection, ids[k], &d) == ZRDS_OK);
    categories += d.categoryCount;
  }
  CHECK(categories == info.header.categoryCount);
  CHECK(((IdListFn)Resolve(lib, "GetLevelList"))(drv, connection, ids, 64, &n) == ZRDS_OK);
  CHECK(n == info.header.levelCount);
  CHECK(((IdListFn)Resolve(lib, "GetMeasureList"))(drv, connection, ids, 64, &n) == ZRDS_OK);
  CHECK(n == info.header.measureCount);
  for (k = 0; k < n && k < 64; ++k) {
    /* The sample's measures in order: Revenue, Cost, Quantity, Margin, Margin %. */
    static const int16_t decimals[] = {2, 2, 0, 2, 1};
    struct ZRDSC_MEASURE m;
    CHECK(((MeasureFn)Resolve(lib, "GetMeasure"))(drv, connection, ids[k], &m) == ZRDS_OK);
    CHECK(k >= 5 || m.decimals == decimals[k]); /* the cube's decimals, carried by the provider's scale */
  }
  CHECK(((CloseFn)Resolve(lib, "Close"))(drv, connection) == ZRDS_OK);
}

typedef ZRDS_STATUS (*FindDimensionFn)(ZRDS_HDRV, uint16_t, const char *, struct ZRDSC_DIMENSION *);
typedef ZRDS_STATUS (*FindCategoryFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, const char *, struct ZRDSC_CATEGORY *);
typedef ZRDS_STATUS (*VQueryFn)(ZRDS_HDRV, uint16_t, const ZRDS_ID *const *, struct ZRDSC_RESULT *);

static double CellNumber(const struct ZRDSC_RESULT *r) {
  return r->valueType == 1 ? (double)r->value.intValue : r->value.doubleValue;
}

/* A cell query read through the C layout of the result records: the three
 * product lines add up to all products, quantities as integers exactly and
 * revenues as doubles to the cent, in cross-product order. */
static void CheckQuery(void *lib, ZRDS_HDRV drv) {
  static const char *const kLines[] = {"[Products].[Bikes]", "[Products].[Parts]", "[Products].[Apparel]"};
  struct ZRDSC_INFO info;
  struct ZRDSC_DIMENSION products, measures;
  struct ZRDSC_CATEGORY c;
  struct ZRDSC_RESULT cells[9];
  ZRDS_ID lines[5] = {0}, values[3] = {0};
  const ZRDS_ID *axes[3] = {lines, values, NULL};
  int k;
  uint16_t connection = ((OpenFn)Resolve(lib, "Open"))(
      drv, NULL, 1, "OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales", NULL, NULL, NULL, NULL, 0, 0, 0);
  CHECK(connection != 0);
  if (connection == 0) return;
  CHECK(((InfoFn)Resolve(lib, "GetInfo"))(drv, connection, &info) == ZRDS_OK);
  CHECK(((FindDimensionFn)Resolve(lib, "FindDimension"))(drv, connection, "[Products]", &products) == ZRDS_OK);
  CHECK(((FindDimensionFn)Resolve(lib, "FindDimension"))(drv, connection, "[Measures]", &measures) == ZRDS_OK);
  for (k = 0; k < 3; ++k) {
    CHECK(((FindCategoryFn)Resolve(lib, "FindCategory"))(drv, connection, products.id, kLines[k], &c) == ZRDS_OK);
    lines[k] = c.id;
  }
  lines[3] = products.id; /* the root: all products */
  CHECK(((FindCategoryFn)Resolve(lib, "FindCategory"))(drv, connection, measures.id, "[Measures].[Quantity]", &c) ==
        ZRDS_OK);
  values[0] = c.id;
  CHECK(((FindCategoryFn)Resolve(lib, "FindCategory"))(drv, connection, measures.id, "[Measures].[Revenue]", &c) ==
        ZRDS_OK);
  values[1] = c.id;
  memset(cells, 0xEE, sizeof cells);
  CHECK(((VQueryFn)Resolve(lib, "VQuery"))(drv, connection, axes, cells) == ZRDS_OK);
  for (k = 0; k < 8; ++k) {
    CHECK(cells[k].status == 1 && cells[k].scale == 0);
    CHECK(cells[k].valueType == (k % 2 == 0 ? 1 : 3));
  }
  CHECK(cells[8].status == 0xEE); /* nothing past the query's cells */
  CHECK(CellNumber(&cells[0]) + CellNumber(&cells[2]) + CellNumber(&cells[4]) == CellNumber(&cells[6]));
  CHECK(CellNumber(&cells[6]) > 0);
  {
    double revenue = CellNumber(&cells[1]) + CellNumber(&cells[3]) + CellNumber(&cells[5]) - CellNumber(&cells[7]);
    CHECK(revenue < 0.005 && revenue > -0.005);
  }
  CHECK(((CloseFn)Resolve(lib, "Close"))(drv, connection) == ZRDS_OK);
}

/* The trace log and the call statistics the driver left in the scratch folder. */
static void CheckLogFiles(const char *dir) {
  char *log = ReadFileStartingWith(dir, "capi_");
  char *stats = ReadFileStartingWith(dir, "logtime.txt");
  CHECK(log != NULL && stats != NULL);
  if (log) {
    CHECK(strncmp(log + 77, "\nOLE DB for OLAP driver for Vorquay version 27.1.275.16\nLocal time is ", 70) == 0);
    CHECK(strstr(log, "\n==== zrdsplInitial\n") != NULL);
    CHECK(strstr(log, "\n==== zrdsplSetOptions OPTIONS 3\n\n") != NULL);
    CHECK(strstr(log, "\n==== zrdsplFinal\n") != NULL);
  }
  if (stats) {
    static const char header[] = "\tFunction Name            \t Call Frequency\t         Total Time\n"
                                 "\t-------------            \t --------------\t         ----------\n";
    CHECK(strncmp(stats, header, strlen(header)) == 0);
    /* Two calls with the driver; the one without a handle is not counted. */
    CHECK(strstr(stats, "\n\tZRDSPLGetDbInfo          \t              2\t") != NULL);
    CHECK(strstr(stats, "ZRDSPLDecodeContext") != NULL);
    CHECK(strstr(stats, "ZRDSPLSetOptions") == NULL); /* never timed */
  }
  free(log);
  free(stats);
}

int main(int argc, char **argv) {
  void *lib;
  ZRDS_HDRV drv;
  if (argc < 3) {
    fprintf(stderr, "usage: %s LIBRARY SCRATCHDIR\n", argv[0]);
    return 2;
  }
  WriteIni(argv[2]);
  setenv("VQ_HOME", argv[2], 1);
  if (argc > 3) {
    /* The provider is loaded from the program directory: a link to the
     * build's copy; the registry and the cubes are the build's. */
    char from[1024], to[1024];
    snprintf(from, sizeof from, "%s/libolapprov.so", argv[3]);
    snprintf(to, sizeof to, "%s/libolapprov.so", argv[2]);
    if (symlink(from, to) != 0) perror(to);
    snprintf(from, sizeof from, "%s/registry.ini", argv[3]);
    setenv("VQ_REGISTRY", from, 1);
    snprintf(from, sizeof from, "%s/data/cubes", argv[3]);
    setenv("ZRDS_CUBE_PATH", from, 1);
  }
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  CheckEntryTable(lib);
  if (failures) return 1;
  CheckVersion(lib);

  drv = ((InitialFn)Resolve(lib, "Initial"))("capi");
  CHECK(drv != NULL);
  CHECK(((SetOptionsFn)Resolve(lib, "SetOptions"))(drv, 0, 3) == ZRDS_OK);
  CHECK(((SetOptionsFn)Resolve(lib, "SetOptions"))(NULL, 0, 3) == ZRDS_FAILED);
  CheckDbInfo(lib, drv);
  CheckErrors(lib, drv);
  CheckHousekeeping(lib, drv);
  if (argc > 3) {
    /* Options 0: a connection without credentials is not refused. */
    CHECK(((SetOptionsFn)Resolve(lib, "SetOptions"))(drv, 0, 0) == ZRDS_OK);
    CheckInfo(lib, drv, "MSOLAP", 0x582);
    CheckInfo(lib, drv, "MDRMSAP", 0x580);
    CheckQuery(lib, drv);
  }
  CHECK(((FinalFn)Resolve(lib, "Final"))(drv) == ZRDS_OK);
  CHECK(((FinalFn)Resolve(lib, "Final"))(NULL) == ZRDS_FAILED);
  CheckLogFiles(argv[2]);

  dlclose(lib);
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
