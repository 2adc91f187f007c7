/* drvhost: loads a data-server driver, opens a cube through it, runs the
 * commands given and closes it again, printing the connection number or the
 * driver's error.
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
#include "drvhost_secrets.h"
#include "vqcli.h"

typedef ZRDS_HDRV (*InitialFn)(const char *);
typedef ZRDS_STATUS (*FinalFn)(ZRDS_HDRV);
typedef uint16_t (*OpenFn)(ZRDS_HDRV, ZRDS_HWND, uint32_t, const char *, const char *, const char *, const char *,
                           const char *, uint32_t, uint32_t, uint32_t);
typedef ZRDS_STATUS (*CloseFn)(ZRDS_HDRV, uint16_t);
typedef uint16_t (*GetErrorFn)(ZRDS_HDRV, uint32_t);
typedef ZRDS_STATUS (*ExplainFn)(ZRDS_HDRV, uint16_t, char *, uint16_t);

static const char *const kPrefixes[] = {"zrdspl", "zrdsxp"};

static const char kHelp[] =
    "usage: drvhost [-u USER] LIBRARY OPENNAME [COMMAND ...]\n"
    "\n"
    "Loads a data-server driver (LIBRARY: libzrdsbw32.so, the OLE DB for OLAP driver, or\n"
    "libzrdsxp32.so, the Express driver; a path, or a name looked for in the program\n"
    "directory, then by the loader), opens OPENNAME through it as a data server does,\n"
    "prints the connection number, runs the commands and closes the connection. A\n"
    "failure's reason, the driver's error number and text among it, goes to standard\n"
    "error, with any password of OPENNAME masked.\n"
    "\n"
    "Commands:\n"
    "  info                      the cube's name, server and counts\n"
    "  dims | levels | measures  the lists, one object a line with its texts\n"
    "  tree DEPTH                every dimension's categories to DEPTH levels\n"
    "  text ID TYPE              one text of an object\n"
    "  find DIMID NAME           a category found by name in a dimension\n"
    "  query LISTS               cells over axis lists of unique names (',' within a\n"
    "                            list, ';' between lists, #ID for an id)\n"
    "  zerocheck AXES OPTIONS CONTEXT ROWS COLUMNS\n"
    "                            the zero check (AXES 1 rows, 2 columns, 3 both;\n"
    "                            OPTIONS empty, zero, empty+zero or none; - for none)\n"
    "  xpquery CONTEXT AXES      Express cells: codes separated by TABs, a line an axis\n"
    "  cubes SERVER              the cube list of a server (\"server;provider\")\n"
    "  cubestream DBMS SERVER FILE\n"
    "                            the catalogs and cubes of SERVER (\"server;provider\")\n"
    "                            as the driver's list stream, written to FILE. DBMS is\n"
    "                            the data server's name of the driver, the first field\n"
    "                            of an open name (\"OLE DB for OLAP\"): its settings are\n"
    "                            the section \"Vorquay Server - DBMS\". The driver asks\n"
    "                            for a logon first (PromptOn=1 there skips that);\n"
    "                            drvhost answers with --user and its password, or an\n"
    "                            empty logon without --user\n"
    "  extract PATH LIST         a local cube of the open cube written to PATH\n"
    "\n"
    "  -u, --user USER   logs on as USER (the open and cubestream's logon); the\n"
    "                    password (at most 255 bytes) is read from DRVHOST_PASSWORD,\n"
    "                    or asked for on the terminal (never given as an argument)\n"
    "  -h, --help        show this text\n"
    "      --version     show the version\n"
    "\n"
    "Example (the sample cube through the OLE DB for OLAP driver):\n"
    "  drvhost libzrdsbw32.so 'OLE DB for OLAP;localhost;MSOLAP;CATALOG=sales;CUBE=Sales' info\n"
    "\n"
    "Exit status: 0 opened and every command ran, 1 the driver cannot be loaded,\n"
    "the cube cannot be opened or a command failed (the driver's error is printed),\n"
    "2 usage error (a password too long among them).\n"
    "\n"
    "Environment:\n"
    "  DRVHOST_PASSWORD the password of --user\n"
    "  RFC_INI, PCXPATH the SAP BW and Personal Express settings the drivers read\n" VQ_CLI_CUBE_ENV_HELP VQ_CLI_HOME_HELP;

/* Arguments of a command, -1 for no command. */
static int Arity(const char *command) {
  int arity = DrvhostMetaArity(command);
  if (arity < 0) arity = DrvhostListArity(command);
  return arity >= 0 ? arity : DrvhostQueryArity(command);
}

static void *Resolve(void *lib, const char *prefix, const char *operation) {
  return DrvhostResolve(lib, prefix, operation);
}

/* A driver's text as one line, as every host's error is: each run of
 * blanks holding a line break becomes one blank, or nothing at the text's
 * start or end (the OLE DB for OLAP driver sets its provider's name and
 * reason on lines of their own). */
static void FoldLines(char *text) {
  char *out = text;
  const char *p = text;
  while (*p) {
    const char *run = p;
    int breaks = 0;
    for (; *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'; ++p)
      if (*p == '\r' || *p == '\n') breaks = 1;
    if (p == run)
      *out++ = *p++;
    else if (!breaks)
      while (run < p) *out++ = *run++;
    else if (out != text && *p)
      *out++ = ' ';
  }
  *out = '\0';
}

/* "drvhost: OPENNAME: WHAT (error N: the driver's text)" on standard
 * error, the open name with its secrets masked, the text with the values of
 * its password settings. */
static void ReportDriverError(GetErrorFn getError, ExplainFn explain, ZRDS_HDRV driver, const char *openName,
                              const char *what) {
  char text[1024] = "";
  uint16_t number = getError(driver, 0);
  explain(driver, 0, text, sizeof text);
  FoldLines(text);
  char *name = DrvhostMasked(openName), *reason = DrvhostMaskedMessage(text);
  fflush(stdout);
  if (name && reason)
    vq_cli_error(name, "%s (error %u: %s)", what, (unsigned)number, reason);
  else
    vq_cli_error(NULL, "%s (error %u)", what, (unsigned)number);
  free(name);
  free(reason);
}

int main(int argc, char **argv) {
  static const struct option kLong[] = {{"user", required_argument, NULL, 'u'}, VQ_CLI_STANDARD_OPTIONS,
                                        {NULL, 0, NULL, 0}};
  static char password[256];
  const char *user = NULL;
  int c, i;
  vq_cli_init("drvhost");
  while ((c = vq_cli_getopt(argc, argv, "+u:h", kLong)) != -1) {
    if (c == 'u') user = optarg;
    else return vq_cli_common_option(c, argv, kHelp);
  }
  if (argc - optind < 2) return vq_cli_usage_error(argc == optind ? "no driver library named" : "no open name given");
  const char *library = argv[optind], *openName = argv[optind + 1];
  i = optind + 2;
  /* -u may also follow the open name. */
  if (i + 1 < argc && strcmp(argv[i], "-u") == 0) {
    user = argv[i + 1];
    i += 2;
  }
  if (i < argc && strcmp(argv[i], "-p") == 0)
    return vq_cli_usage_error("-p is not taken: a password on the command line is visible to every user; "
                              "set DRVHOST_PASSWORD or answer the prompt");
  int firstCommand = i, listsCubes = 0;
  for (; i < argc; ++i) {
    int arity = Arity(argv[i]);
    if (strcmp(argv[i], "cubestream") == 0) ++listsCubes;
    if (arity < 0) return vq_cli_usage_error("unknown command \"%s\"", argv[i]);
    if (i + arity >= argc)
      return vq_cli_usage_error("unknown command \"%s\": %s takes %d argument%s", argv[i], argv[i], arity,
                                arity == 1 ? "" : "s");
    i += arity;
  }
  if (user) {
    const int got = vq_cli_read_secret("DRVHOST_PASSWORD", "Password: ", password, sizeof password);
    if (got < 0)
      return vq_cli_usage_error("%s is longer than the %zu bytes a password may have",
                                getenv("DRVHOST_PASSWORD") ? "DRVHOST_PASSWORD" : "the password", sizeof password - 1);
    if (got == 0) password[0] = '\0';
  }

  /* A bare name is looked for in the program directory first, where the
   * data server finds its drivers. */
  void *lib = NULL;
  if (!strchr(library, '/')) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", vq_cli_program_directory(), library);
    lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  }
  if (!lib) lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    vq_cli_error(library, "cannot load the driver: %s", dlerror());
    vq_cli_wipe(password, sizeof password);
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
    vq_cli_error(library, "not a data-server driver");
    vq_cli_wipe(password, sizeof password);
    dlclose(lib);
    return 1;
  }

  int status = 0;
  ZRDS_HDRV driver = initial("drvhost");
  if (!driver) {
    /* A driver that did not start explains why without a driver block:
     * the Express driver names the setting its server library is missing. */
    char reason[1024] = "";
    explain(NULL, 0, reason, sizeof reason);
    FoldLines(reason);
    if (reason[0]) vq_cli_error(library, "the driver did not start: %s", reason);
    else vq_cli_error(library, "the driver did not start");
    status = 1;
  } else {
    /* One client: the drivers take client id 0 as none. */
    uint16_t connection = open(driver, NULL, 1, openName, user, user ? password : NULL, NULL, NULL, 0, 0, 0);
    /* cubestream answers the driver's logon dialog with the same logon and
     * wipes the password after its last dialog. */
    if (!listsCubes) vq_cli_wipe(password, sizeof password);
    DrvhostListLogon(user, password, sizeof password, listsCubes);
    if (connection != 0) {
      printf("connection %u\n", (unsigned)connection);
      if (!DrvhostLoadInfo(lib, prefix, driver, connection)) status = 1;
      for (int k = firstCommand; k < argc && status == 0; k += 1 + Arity(argv[k]))
        status = DrvhostMetaArity(argv[k]) >= 0   ? DrvhostMetaRun(lib, prefix, driver, connection, argv + k)
                 : DrvhostListArity(argv[k]) >= 0 ? DrvhostListRun(lib, prefix, driver, connection, argv + k)
                                                  : DrvhostQueryRun(lib, prefix, driver, connection, argv + k);
      /* A command that failed on its own (its file not written) has said
       * why: the driver has nothing to add. */
      if (status > 0) ReportDriverError(getError, explain, driver, openName, "the driver failed");
      if (status != 0) status = 1;
      if (close(driver, connection) != 0) status = 1;
    } else {
      ReportDriverError(getError, explain, driver, openName, "the cube cannot be opened");
      status = 1;
    }
    final(driver);
  }
  vq_cli_wipe(password, sizeof password);
  dlclose(lib);
  return status;
}
