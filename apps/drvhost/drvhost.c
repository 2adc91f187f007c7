/* drvhost: loads a data-server driver, opens a cube through it and closes it
 * again, printing the connection number or the driver's error.
 *
 *   drvhost LIBRARY OPENNAME [-u USER -p PASSWORD] [COMMAND ...]
 *
 * The entry points are found by name: the driver's prefix ("zrdspl" or
 * "zrdsxp") is the one whose Initial the library exports. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zrds/ZrdsDriver.h"
#include "drvhost_list.h"
#include "drvhost_meta.h"
#include "drvhost_query.h"

typedef ZRDS_HDRV (*InitialFn)(const char *);
typedef ZRDS_STATUS (*FinalFn)(ZRDS_HDRV);
typedef uint16_t (*OpenFn)(ZRDS_HDRV, ZRDS_HWND, uint32_t, const char *, const char *, const char *, const char *,
                           const char *, uint32_t, uint32_t, uint32_t);
typedef ZRDS_STATUS (*CloseFn)(ZRDS_HDRV, uint16_t);
typedef uint16_t (*GetErrorFn)(ZRDS_HDRV, uint32_t);
typedef ZRDS_STATUS (*ExplainFn)(ZRDS_HDRV, uint16_t, char *, uint16_t);

static const char *const kPrefixes[] = {"zrdspl", "zrdsxp"};

static void Usage(FILE *out) {
  fprintf(out,
          "usage: drvhost LIBRARY OPENNAME [-u USER -p PASSWORD] [COMMAND ...]\n"
          "Commands: info, dims, levels, measures, tree DEPTH, text ID TYPE, find DIMID NAME,\n"
          "query LISTS, zerocheck AXES OPTIONS CONTEXT ROWS COLUMNS (see drvhost_query.c).\n"
          "xpquery CONTEXT AXES (Express codes: TAB between codes, a line a axis).\n"
          "cubes SERVER, cubestream DBMS SERVER FILE, extract PATH LIST (see drvhost_list.c).\n"
          "Loads a data-server driver, opens OPENNAME through it, prints the\n"
          "connection number (or the driver's error number and text) and closes it.\n");
}

/* Arguments of a command, -1 for no command. */
static int Arity(const char *command) {
  int arity = DrvhostMetaArity(command);
  if (arity < 0) arity = DrvhostListArity(command);
  return arity >= 0 ? arity : DrvhostQueryArity(command);
}

static void *Resolve(void *lib, const char *prefix, const char *operation) {
  return DrvhostResolve(lib, prefix, operation);
}

/* Overwrites a secret argument once it has served. */
static void Wipe(char *text) {
  volatile char *p = text;
  while (p && *p) *p++ = '\0';
}

int main(int argc, char **argv) {
  if (argc >= 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc < 3) {
    Usage(stderr);
    return 2;
  }
  const char *library = argv[1], *openName = argv[2];
  char *user = NULL, *password = NULL;
  int i = 3;
  for (; i < argc; ++i) {
    if (strcmp(argv[i], "-u") == 0 && i + 1 < argc) user = argv[++i];
    else if (strcmp(argv[i], "-p") == 0 && i + 1 < argc) password = argv[++i];
    else break;
  }
  int firstCommand = i;
  for (; i < argc; ++i) {
    int arity = Arity(argv[i]);
    if (arity < 0 || i + arity >= argc) {
      fprintf(stderr, "drvhost: unknown command \"%s\"\n", argv[i]);
      Wipe(password);
      return 2;
    }
    i += arity;
  }

  void *lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "drvhost: cannot load %s: %s\n", library, dlerror());
    Wipe(password);
    return 1;
  }
  const char *prefix = NULL;
  for (size_t k = 0; k < sizeof kPrefixes / sizeof kPrefixes[0] && !prefix; ++k)
    if (Resolve(lib, kPrefixes[k], "Initial")) prefix = kPrefixes[k];
  InitialFn initial = prefix ? (InitialFn)Resolve(lib, prefix, "Initial") : NULL;
  FinalFn final = prefix ? (FinalFn)Resolve(lib, prefix, "Final") : NULL;
  OpenFn open = prefix ? (OpenFn)Resolve(lib, prefix, "Open") : NULL;
  CloseFn close = prefix ? (CloseFn)Resolve(lib, prefix, "Close") : NULL;
  GetErrorFn getError = prefix ? (GetErrorFn)Resolve(lib, prefix, "GetError") : NULL;
  ExplainFn explain = prefix ? (ExplainFn)Resolve(lib, prefix, "Explain") : NULL;
  if (!initial || !final || !open || !close || !getError || !explain) {
    fprintf(stderr, "drvhost: %s is not a data-server driver\n", library);
    Wipe(password);
    dlclose(lib);
    return 1;
  }

  int status = 0;
  ZRDS_HDRV driver = initial("drvhost");
  if (!driver) {
    fprintf(stderr, "drvhost: the driver did not start\n");
    status = 1;
  } else {
    /* One client: the drivers take client id 0 as none. */
    uint16_t connection = open(driver, NULL, 1, openName, user, password, NULL, NULL, 0, 0, 0);
    Wipe(password);
    if (connection != 0) {
      printf("connection %u\n", (unsigned)connection);
      for (int k = firstCommand; k < argc && status == 0; k += 1 + Arity(argv[k]))
        status = DrvhostMetaArity(argv[k]) >= 0   ? DrvhostMetaRun(lib, prefix, driver, connection, argv + k)
                 : DrvhostListArity(argv[k]) >= 0 ? DrvhostListRun(lib, prefix, driver, connection, argv + k)
                                                  : DrvhostQueryRun(lib, prefix, driver, connection, argv + k);
      if (status != 0) {
        char text[1024] = "";
        uint16_t number = getError(driver, 0);
        explain(driver, 0, text, sizeof text);
        printf("error %u: %s\n", (unsigned)number, text);
      }
      if (close(driver, connection) != 0) status = 1;
    } else {
      char text[1024] = "";
      uint16_t number = getError(driver, 0);
      explain(driver, 0, text, sizeof text);
      printf("error %u: %s\n", (unsigned)number, text);
      status = 1;
    }
    final(driver);
  }
  dlclose(lib);
  return status;
}
