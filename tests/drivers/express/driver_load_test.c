/* Loads libzrdsxp32.so as the data-server client does: resolves every
 * entry point by name, starts the driver against SNAPI folders prepared by
 * the build, lists servers and ends. Compiled as C.
 *
 * usage: driver_load_test <libzrdsxp32.so> <snapi root> <scratch dir>
 * The SNAPI root holds servers/ (the library and a server file), no-next/
 * (a library without SnDataNext), unloadable/ (a library file that is no
 * library) and empty/ (no library). */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "zrdsxp32.h"

/* Uses the shared library only through symbols looked up at run time, in a single process. After
   Bind has filled the function pointers, one complete session runs from start to end, then three
   starts that must fail, then one more that must succeed. Before each of these, Configure rewrites
   the settings file and names a separate log, which is read back to see what the driver did. CHECK
   counts a failure and goes on, so the exit code covers the whole run. */
struct Version {
  uint32_t major, minor, build, revision;
};

/* ZRDS_COMMON_ENTRY_POINTS applies the macro it is given to each listed entry point. Here an entry
   becomes a pointer member, and Bind later looks up the same list, so members and lookups cannot
   drift apart. EnumTaskWndProc is not in the list and is added by hand in both places. */
#define POINTER(ordinal, operation, result, params) result(*operation) params;
struct Driver {
  void *library;
  ZRDS_COMMON_ENTRY_POINTS(POINTER)
  int32_t (*EnumTaskWndProc)(ZRDS_HWND window, void *record);
};
#undef POINTER

static int failures = 0;

/* The do/while makes this a single statement, usable after an if without braces. The condition is
   evaluated once; the message arguments are evaluated only on failure, so a driver call among them
   normally does not run. */
#define CHECK(cond, ...)                                  \
  do {                                                    \
    if (!(cond)) {                                        \
      ++failures;                                         \
      fprintf(stderr, "%s:%d: %s: ", __FILE__, __LINE__, #cond); \
      fprintf(stderr, __VA_ARGS__);                       \
      fputc('\n', stderr);                                \
    }                                                     \
  } while (0)

static const char *root, *scratch;

/* Goes through the whole list even after a miss, so one run names the missing listed entry points
   together. Returns 1 only if none is missing. */
static int Bind(struct Driver *d, const char *path) {
  int bound = 0, wanted = 0;
  memset(d, 0, sizeof *d);
  /* RTLD_NOW makes a reference the library cannot resolve fail here rather than at its first call. */
  d->library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (d->library == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return 0;
  }
/* The symbol name is the fixed prefix joined to the member's own name. Storing through a void
   pointer avoids a cast from object to function pointer, which ISO C does not define. */
#define RESOLVE(ordinal, operation, result, params)                 \
  ++wanted;                                                         \
  *(void **)(&d->operation) = dlsym(d->library, "zrdsxp" #operation); \
  if (d->operation != NULL) ++bound;                                \
  else fprintf(stderr, "missing entry point zrdsxp%s (ordinal %d)\n", #operation, ordinal);
  ZRDS_COMMON_ENTRY_POINTS(RESOLVE)
#undef RESOLVE
  ++wanted;
  *(void **)(&d->EnumTaskWndProc) = dlsym(d->library, "zrdsxpEnumTaskWndProc");
  if (d->EnumTaskWndProc != NULL) ++bound;
  /* 29 from the list and the one added by hand. */
  CHECK(wanted == 30, "%d entry points expected to be named", wanted);
  return bound == wanted;
}

static void WriteFile(const char *path, const char *text) {
  FILE *f = fopen(path, "w");
  if (f == NULL) {
    perror(path);
    exit(2);
  }
  fputs(text, f);
  fclose(f);
}

static char *ReadFile(const char *path) {
  FILE *f = fopen(path, "rb");
  long n;
  char *text;
  /* A missing file reads as empty text on the heap, so callers can search and free it without a
     special case. */
  if (f == NULL) return calloc(1, 1);
  fseek(f, 0, SEEK_END);
  n = ftell(f);
  fseek(f, 0, SEEK_SET);
  /* The extra zeroed byte ends the text. */
  text = calloc(1, (size_t)n + 1);
  if (fread(text, 1, (size_t)n, f) != (size_t)n) text[0] = '\0';
  fclose(f);
  return text;
}

/* Settings: the SNAPI folder below the root, the log, and servers. */
static void Configure(const char *folder, const char *log, const char *servers) {
  char ini[4096], path[1024];
  snprintf(ini, sizeof ini,
           "[Vorquay Server - Express]\nLogfile=%s/%s\nSnapiDLLPath=%s/%s\n\n"
           "[Vorquay Server - Express Servers]\n%s",
           scratch, log, root, folder, servers);
  /* The file is replaced whole, so no setting of the previous start carries over. This has to
     happen before Initial is called. */
  snprintf(path, sizeof path, "%s/vorquay.ini", scratch);
  WriteFile(path, ini);
}

static char *LogOf(const char *log) {
  char path[1024];
  snprintf(path, sizeof path, "%s/%s", scratch, log);
  return ReadFile(path);
}

static int Contains(const char *text, const char *part) { return strstr(text, part) != NULL; }

static void StartListAndEnd(struct Driver *d) {
  char buffer[512], line[1024];
  struct Version v = {0, 0, 0, 0};
  void *h;
  char *log;
  uint16_t status;

  CHECK(d->GetDriverAPIVersion(0, (struct ZRDS_VERSION *)&v) == 0, "version");
  CHECK(v.major == 1 && v.minor == 0 && v.build == 275 && v.revision == 16, "version %u.%u.%u.%u", v.major,
        v.minor, v.build, v.revision);
  CHECK(d->GetDriverAPIVersion(0, NULL) == 3, "version without a record");

  Configure("servers", "good.log", "sales=olap1:2001\n");
  h = d->Initial("test");
  CHECK(h != NULL, "start-up with the SNAPI library in the configured folder");
  if (h == NULL) return;
  CHECK(d->Initial("second") == h, "one block per process");

  status = d->GetServerList(h, 0, 0, buffer, sizeof buffer);
  CHECK(status == 0, "server list status %u", status);
  CHECK(strcmp(buffer, "Personal Express (local)\tsales\tolaphost:2000\tfinance|east") == 0, "server list \"%s\"",
        buffer);
  /* The first entry has 24 characters and needs 25 bytes with its NUL. Entries that do not fit are
     dropped whole, not cut. */
  status = d->GetServerList(h, 0, 0, buffer, 25);
  CHECK(status == 0 && strcmp(buffer, "Personal Express (local)") == 0, "short server list \"%s\"", buffer);

  /* No connection exists: the selection fails and explains itself. */
  status = d->GetText(h, 7, 0, 0, buffer, 20);
  CHECK(status == 3, "text of an unknown connection: %u", status);
  CHECK(d->GetError(h, 0) == 912, "error %u", d->GetError(h, 0));
  d->Explain(h, 0, buffer, sizeof buffer);
  CHECK(strcmp(buffer,
               "Internal error -- contact Halvorn Technical Support:  \n  Express API bad parameter passed to "
               "zrdsxpSelectConnection") == 0,
        "explanation \"%s\"", buffer);
  CHECK(d->GetError(h, 0) == 0, "explained error is cleared");
  /* The distinctive password goes through an Open that fails, so the log check at the end covers
     this path as well. */
  CHECK(d->Open(h, NULL, 0, "Express;(local);x", "", "Pa55-xyzzy", "u", "Pa55-xyzzy", 0, 0, 0) == 0, "client id 0");
  CHECK(d->GetError(h, 0) == 912, "client id 0 gives 912");

  status = d->Final(h);
  CHECK(status == 0, "final %u", status);

  /* Read after Final, since the statistics and the End line are expected in it. */
  log = LogOf("good.log");
  /* 12 characters for the first line, 15 for the second and 8 for "Start:  " make 35; the time
     that follows is not compared. */
  CHECK(strncmp(log, "ProductName\nLegalCopyright\nStart:  ", 35) == 0, "log head:\n%s", log);
  snprintf(line, sizeof line, "*I* Loading SNAPI service provider %s/servers\\xwsnlr32.dll\n", root);
  CHECK(Contains(log, line), "log lacks \"%s\":\n%s", line, log);
  CHECK(Contains(log, "*I* Authentication level: None\n*I* PCXWIN=c:\\pcxwin\n"), "settings lines");
  CHECK(Contains(log, "*I* Using SnapiDLLPath from halvorn.ini\n"), "folder line");
  CHECK(Contains(log, "\nStatistics:\n") && Contains(log, "\nEnd: "), "closing lines:\n%s", log);
  CHECK(!Contains(log, "Pa55-xyzzy"), "a password reached the log");
  free(log);
}

/* A start-up whose SNAPI library does not load (systemError: the system
 * error the LoadLibrary line carries) or lacks an entry point (0: no
 * LoadLibrary line). */
static void FailedStart(struct Driver *d, const char *folder, int systemError) {
  char line[1024];
  char logName[64];
  char *log;
  /* A log per folder, so lines of an earlier failed start cannot satisfy the checks of this one. */
  snprintf(logName, sizeof logName, "%s.log", folder);
  Configure(folder, logName, "");
  CHECK(d->Initial("test") == NULL, "start-up must fail with folder %s", folder);
  log = LogOf(logName);
  snprintf(line, sizeof line, "*E* LoadLibrary error %d loading %s/%s\\xwsnlr32.dll\n", systemError, root, folder);
  /* Works both ways: the line must be there when an error number is expected and absent when it is
     0. */
  CHECK(Contains(log, "*E* LoadLibrary error ") == (systemError != 0), "LoadLibrary line for %s:\n%s", folder, log);
  if (systemError != 0) CHECK(Contains(log, line), "log lacks \"%s\":\n%s", line, log);
  snprintf(line, sizeof line, "*E* Failure while loading SNAPI service provider %s/%s\\xwsnlr32.dll\n", root, folder);
  CHECK(Contains(log, line), "log lacks \"%s\":\n%s", line, log);
  free(log);
}

int main(int argc, char **argv) {
  struct Driver d;
  char path[1024];
  void *h;
  if (argc != 4) {
    fprintf(stderr, "usage: %s <libzrdsxp32.so> <snapi root> <scratch dir>\n", argv[0]);
    return 2;
  }
  root = argv[2];
  scratch = argv[3];
  /* The result is not needed: an existing folder will do, and one that could not be made ends the
     program in WriteFile. */
  mkdir(scratch, 0777);
  setenv("VQ_HOME", scratch, 1);
  snprintf(path, sizeof path, "%s/registry.ini", scratch);
  WriteFile(path, "");
  setenv("VQ_REGISTRY", path, 1);

  /* Calling on with a missing entry point would jump through a null pointer. */
  if (!Bind(&d, argv[1])) return 1;
  StartListAndEnd(&d);
  FailedStart(&d, "empty", 2);     /* no library file */
  FailedStart(&d, "unloadable", 126); /* a file that is no library */
  FailedStart(&d, "no-next", 0);    /* SnDataNext missing */
  /* A failed start leaves nothing behind: the next one succeeds. */
  Configure("servers", "again.log", "");
  h = d.Initial("test");
  CHECK(h != NULL, "start-up after failed ones");
  if (h != NULL) CHECK(d.Final(h) == 0, "final");
  dlclose(d.library);
  if (failures == 0) printf("driver load test passed\n");
  return failures == 0 ? 0 : 1;
}
