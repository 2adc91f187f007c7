/* drvhost's cube-list and extraction commands:
 *   cubes SERVER             the text list of GetDBMSList for "server;provider"
 *                            (or the providers, for a bare server)
 *   cubestream DBMS SERVER FILE
 *                            the kst32 list stream of GetDBMSListEx, saved
 *                            whole to FILE
 *   extract PATH LIST        a local cube of the open cube: LIST names one
 *                            category per dimension and the measures, as a
 *                            list of the query command (see drvhost_query.c) */
#define _GNU_SOURCE /* memfd_create */
#include "drvhost_list.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "drvhost_meta.h"
#include "drvhost_query.h"
#include "drvhost_secrets.h"
#include "vqcli.h"
#include "winsave.h"

typedef ZRDS_STATUS (*ListTextFn)(ZRDS_HDRV, ZRDS_HWND, const char *, const char *, char *, uint16_t);
typedef ZRDS_STATUS (*ListStreamFn)(ZRDS_HDRV, ZRDS_HWND, const char *, const char *, uint32_t, void **);
typedef ZRDS_STATUS (*ExtractFn)(ZRDS_HDRV, uint16_t, const ZRDS_ID *, const char *, uint32_t);
typedef void (*FreeDataFn)(void *);

#define LIST_MAX_IDS 256

int DrvhostListArity(const char *command) {
  if (strcmp(command, "cubes") == 0) return 1;
  if (strcmp(command, "cubestream") == 0) return 3;
  if (strcmp(command, "extract") == 0) return 2;
  return -1;
}

static int Cubes(void *lib, const char *prefix, ZRDS_HDRV driver, const char *server) {
  ListTextFn list = (ListTextFn)DrvhostResolve(lib, prefix, "GetDBMSList");
  static char text[65535];
  if (!list || list(driver, NULL, "drvhost", server, text, (uint16_t)sizeof text) != ZRDS_OK) return 1;
  /* A server's entry holds its connection text, password and all. */
  char *masked = DrvhostMasked(text);
  if (!masked) {
    fprintf(stderr, "drvhost: out of memory\n");
    return 1;
  }
  printf("%s\n", masked);
  free(masked);
  return 0;
}

static const char *g_user = "";
static char g_none[1];
static char *g_password = g_none;
static size_t g_passwordSize;
static int g_uses;

void DrvhostListLogon(const char *user, char *password, size_t size, int uses) {
  g_user = user ? user : "";
  g_password = password ? password : g_none;
  g_passwordSize = password ? size : 0;
  g_uses = uses;
}

/* The dialog has taken its answer: the password is no longer kept once no
 * later cubestream needs it. */
static void LogonUsed(void) {
  if (--g_uses > 0) return;
  vq_cli_wipe(g_password, g_passwordSize);
}

/* The logon dialog the driver shows before it lists (DeskGateAPI) takes its
 * answer from the file VQ_DESKGATE_ANSWERS names, a line "0 TAB user TAB
 * password", and removes the line it took. drvhost answers it with its own
 * logon, from a file in memory that never reaches a disk, for one call.
 * The descriptor of that file, or -1 with the reason said. */
struct LogonAnswer {
  int fd;
  char *saved; /* the variable's value before, to put back */
  int had;
};

static int AnswerLogon(struct LogonAnswer *a) {
  const char *before = getenv("VQ_DESKGATE_ANSWERS");
  a->had = before != NULL;
  a->saved = before ? strdup(before) : NULL;
  a->fd = -1;
  if (a->had && !a->saved) {
    fprintf(stderr, "drvhost: out of memory\n");
    return -1;
  }
  /* The line's separators cannot be part of the answer. */
  if (strpbrk(g_user, "\t\r\n") || strpbrk(g_password, "\r\n")) {
    fprintf(stderr, "drvhost: the logon dialog takes no user holding a TAB or line break, nor a password holding "
                    "a line break\n");
    return -1;
  }
  a->fd = memfd_create("drvhost-logon", MFD_CLOEXEC);
  char path[64];
  int ok = a->fd >= 0;
  if (ok) {
    const char *parts[] = {"0\t", g_user, "\t", g_password, "\n"};
    for (size_t i = 0; ok && i < sizeof parts / sizeof parts[0]; ++i) {
      size_t n = strlen(parts[i]);
      ok = write(a->fd, parts[i], n) == (ssize_t)n;
    }
    snprintf(path, sizeof path, "/proc/self/fd/%d", a->fd);
    ok = ok && setenv("VQ_DESKGATE_ANSWERS", path, 1) == 0;
  }
  if (!ok) {
    perror("drvhost: cannot hold the logon for the driver's dialog");
    return -1;
  }
  return a->fd;
}

static void ForgetLogon(struct LogonAnswer *a) {
  if (a->fd >= 0) {
    /* An answer the dialog did not take goes with the file. */
    if (ftruncate(a->fd, 0) != 0) { /* closing frees it all the same */
    }
    close(a->fd);
  }
  if (a->had) setenv("VQ_DESKGATE_ANSWERS", a->saved, 1);
  else unsetenv("VQ_DESKGATE_ANSWERS");
  free(a->saved);
}

/* The stream's bytes as they come; the header's length field sizes them. */
static int CubeStream(void *lib, const char *prefix, ZRDS_HDRV driver, char **argv) {
  ListStreamFn list = (ListStreamFn)DrvhostResolve(lib, prefix, "GetDBMSListEx");
  void *data = NULL;
  if (!list) return 1;
  struct LogonAnswer answer;
  if (AnswerLogon(&answer) < 0) {
    ForgetLogon(&answer);
    LogonUsed();
    return -1;
  }
  const ZRDS_STATUS listed = list(driver, NULL, argv[1], argv[2], 0, &data);
  ForgetLogon(&answer);
  LogonUsed();
  if (listed != ZRDS_OK || !data) return 1;
  const unsigned char *b = (const unsigned char *)data;
  uint32_t length = (uint32_t)b[6] | (uint32_t)b[7] << 8 | (uint32_t)b[8] << 16 | (uint32_t)b[9] << 24;
  /* Saved whole, as every file of the system: never through a link or into
   * a FIFO, and the old file kept on a failure. */
  char reason[256];
  int failed = VqSaveExportFile(argv[3], data, length, reason, sizeof reason) != 0;
  /* The data server owns the list's bytes and hands them back to kst32. */
  void *kst = dlopen("libkst32.so", RTLD_NOW | RTLD_NOLOAD);
  FreeDataFn release = kst ? (FreeDataFn)dlsym(kst, "kstFreeData") : NULL;
  if (release) release(data);
  if (kst) dlclose(kst);
  if (failed) {
    fprintf(stderr, "drvhost: cannot write %s: %s\n", argv[3], reason);
    return -1;
  }
  printf("stream %u bytes\n", (unsigned)length);
  return 0;
}

static int Extract(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, char **argv) {
  ExtractFn extract = (ExtractFn)DrvhostResolve(lib, prefix, "ExtractSubcubeEx");
  static ZRDS_ID ids[LIST_MAX_IDS + 1];
  /* The list's fault is said where it is found; the driver has nothing to
   * add. */
  if (!DrvhostResolveList(lib, prefix, driver, connection, argv[2], ids, LIST_MAX_IDS)) return -1;
  if (!extract || extract(driver, connection, ids, argv[1], 0) != ZRDS_OK) return 1;
  printf("extracted %s\n", argv[1]);
  return 0;
}

int DrvhostListRun(void *lib, const char *prefix, ZRDS_HDRV driver, uint16_t connection, char **argv) {
  if (strcmp(argv[0], "cubes") == 0) return Cubes(lib, prefix, driver, argv[1]);
  if (strcmp(argv[0], "cubestream") == 0) return CubeStream(lib, prefix, driver, argv);
  return Extract(lib, prefix, driver, connection, argv);
}
