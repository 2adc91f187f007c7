/* The hosts' shared command-line conventions. */
#define _GNU_SOURCE
#include "vqcli.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#ifndef VQ_VERSION
#error "VQ_VERSION is set by the build from the project version"
#endif

static const char *g_program = "vorquay";

static int is_directory(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

/* The directory of the running program into dir; 0 when unknown. */
static int executable_directory(char *dir, size_t size) {
  ssize_t n = readlink("/proc/self/exe", dir, size - 1);
  char *slash;
  if (n <= 0) return 0;
  dir[n] = '\0';
  slash = strrchr(dir, '/');
  if (!slash) return 0;
  *(slash == dir ? slash + 1 : slash) = '\0';
  return 1;
}

/* An installed program lives in PREFIX/bin and its data in
 * PREFIX/share/vorquay; in the build tree data/ sits beside the program. */
static void find_home(void) {
  char exe[PATH_MAX], path[PATH_MAX + 32];
  const char *home = getenv("VQ_HOME");
  if (home && *home) return;
  if (!executable_directory(exe, sizeof exe)) return;
  snprintf(path, sizeof path, "%s/data", exe);
  if (is_directory(path)) return;
  snprintf(path, sizeof path, "%s/../share/vorquay", exe);
  if (is_directory(path)) setenv("VQ_HOME", path, 1);
}

void vq_cli_init(const char *program) {
  g_program = program;
  find_home();
  /* A file size limit fails the write that passes it, as a full disk does,
   * so a save says why and removes its temporary file rather than the
   * program ending there. */
  signal(SIGXFSZ, SIG_IGN);
}

const char *vq_cli_program(void) { return g_program; }

const char *vq_cli_program_directory(void) {
  static char dir[PATH_MAX];
  const char *home = getenv("VQ_HOME");
  if (home && *home) return home;
  return executable_directory(dir, sizeof dir) ? dir : ".";
}

int vq_cli_getopt(int argc, char *const argv[], const char *shortopts, const struct option *longopts) {
  char spec[128];
  const int stop = shortopts[0] == '+';
  snprintf(spec, sizeof spec, "%s:%s", stop ? "+" : "", shortopts + stop);
  opterr = 0;
  return getopt_long(argc, argv, spec, longopts, NULL);
}

int vq_cli_common_option(int c, char *const argv[], const char *help) {
  /* getopt has stepped past the option it complains about. Only its name
   * is shown: "--password=..." must not put its value on the screen. */
  const char *arg = optind > 0 ? argv[optind - 1] : "";
  const int name = (int)strcspn(arg, "=");
  const int valued = arg[name] == '=';
  switch (c) {
    case 'h':
      fputs(help, stdout);
      return VQ_EXIT_OK;
    case VQ_OPT_VERSION:
      printf("%s (Vorquay) %s\n", g_program, VQ_VERSION);
      return VQ_EXIT_OK;
    case ':':
      if (optopt && strncmp(arg, "--", 2) != 0) return vq_cli_usage_error("option '-%c' needs a value", optopt);
      return vq_cli_usage_error("option '%.*s' needs a value", name, arg);
    default:
      if (optopt && strncmp(arg, "--", 2) != 0) return vq_cli_usage_error("unknown option '-%c'", optopt);
      /* A known long option given a value it does not take. */
      if (optopt && valued) return vq_cli_usage_error("option '%.*s' takes no value", name, arg);
      return vq_cli_usage_error("unknown option '%.*s'", name, arg);
  }
}

int vq_cli_usage_error(const char *format, ...) {
  va_list args;
  fprintf(stderr, "%s: ", g_program);
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fprintf(stderr, "\nTry '%s --help' for more information.\n", g_program);
  return VQ_EXIT_USAGE;
}

int vq_cli_error(const char *file, const char *format, ...) {
  va_list args;
  if (file)
    fprintf(stderr, "%s: %s: ", g_program, file);
  else
    fprintf(stderr, "%s: ", g_program);
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  return VQ_EXIT_FAILURE;
}

void vq_cli_wipe(char *secret, size_t size) {
  volatile char *p = secret;
  while (size--) *p++ = '\0';
}

/* The first line of standard input into buffer, read byte by byte from the
 * descriptor: stdio would keep the line in a buffer of its own until the
 * program ends, and read on past it. 1 when a line (or text before the end
 * of input) was read, 0 at once at the end of input, -1 when the line is
 * longer than buffer holds. */
static int read_secret_line(char *buffer, size_t size) {
  size_t n = 0;
  int any = 0;
  /* Each byte goes straight into buffer, the last place (the terminator's)
   * included, so no copy of the secret is left anywhere else. */
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer + n, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    any = 1;
    if (buffer[n] == '\n') break;
    /* A full buffer takes only the line's end: what was read is then only
     * the beginning of a longer line, which is never used cut. */
    if (n + 1 >= size) {
      if (buffer[n] == '\r') break;
      return -1;
    }
    ++n;
  }
  buffer[n] = '\0';
  return any;
}

int vq_cli_read_secret(const char *env_name, const char *prompt, char *buffer, size_t size) {
  const char *value = env_name ? getenv(env_name) : NULL;
  struct termios saved, quiet;
  int terminal, got;
  if (size == 0) return 0;
  buffer[0] = '\0';
  if (value) {
    if (strlen(value) >= size) return -1;
    memcpy(buffer, value, strlen(value) + 1);
    return 1;
  }
  terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    fputs(prompt, stderr);
    fflush(stderr);
    quiet = saved;
    quiet.c_lflag &= (tcflag_t)~ECHO;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  got = read_secret_line(buffer, size);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    fputc('\n', stderr);
  }
  if (got <= 0) {
    vq_cli_wipe(buffer, size);
    return got;
  }
  buffer[strcspn(buffer, "\r")] = '\0';
  return 1;
}
