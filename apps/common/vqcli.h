/* The conventions every command-line host shares: -h/--help and --version,
 * usage errors with exit status 2, failures as "PROGRAM: FILE: reason" on
 * standard error, and the program directory of an installed host. */
#ifndef VQCLI_H
#define VQCLI_H

#include <getopt.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Exit statuses shared by the hosts; a host may add its own codes. */
#define VQ_EXIT_OK 0
#define VQ_EXIT_FAILURE 1
#define VQ_EXIT_USAGE 2

/* getopt_long's value of --version: outside any short option's range. */
#define VQ_OPT_VERSION 0x100
#define VQ_CLI_STANDARD_OPTIONS \
  {"help", no_argument, NULL, 'h'}, { "version", no_argument, NULL, VQ_OPT_VERSION }

/* The settings of the data server's cube access, for the --help of the
 * hosts that open cubes through it. */
#define VQ_CLI_CUBE_ENV_HELP                                                      \
  "  ZRDS_CUBE_PATH   the cube search path (default: data/cubes in the program\n" \
  "                   directory)\n"                                              \
  "  ZRDS_MAX_HASH_ROUNDS  the most password-hash rounds a cube may ask for\n"   \
  "  VQ_REGISTRY      the registry settings file (default: registry.ini in the\n" \
  "                   program directory)\n"

/* The paragraph on the program directory every --help ends with. */
#define VQ_CLI_HOME_HELP                                                                 \
  "  VQ_HOME          the program directory: where data/ (sample cubes, reports,\n"    \
  "                   locale table), registry.ini and the chart template are found.\n" \
  "                   Default: the program's own directory when it holds data/,\n"     \
  "                   else ../share/vorquay beside it (an installed program).\n"

/* Names the program for every later message and, for an installed program
 * whose own directory holds no data/, points VQ_HOME (when unset) at the
 * shared data installed beside it; a write past the file size limit fails
 * (EFBIG) instead of ending the program. Call first in main. */
void vq_cli_init(const char *program);
const char *vq_cli_program(void);
/* The program directory: VQ_HOME when set, else the directory of the
 * running program. */
const char *vq_cli_program_directory(void);

/* getopt_long with the hosts' rules: messages are the host's own (no
 * getopt text), a leading ':' is added to SHORTOPTS so that a missing value
 * is told from an unknown option; a leading '+' stops at the first operand. */
int vq_cli_getopt(int argc, char *const argv[], const char *shortopts, const struct option *longopts);

/* For a getopt_long result the host does not handle itself: prints the
 * help (to standard output) or the version and gives 0, or reports the
 * unknown option or missing value and gives VQ_EXIT_USAGE. The message
 * names the option, never the value given with it. */
int vq_cli_common_option(int c, char *const argv[], const char *help);

/* "PROGRAM: reason" and a pointer to --help on standard error; gives
 * VQ_EXIT_USAGE. */
int vq_cli_usage_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* "PROGRAM: FILE: reason" (or "PROGRAM: reason" when FILE is NULL) on
 * standard error; gives VQ_EXIT_FAILURE. */
int vq_cli_error(const char *file, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* Reads a secret without putting it on the command line: the environment
 * variable ENV_NAME when set, else a prompt on the terminal with echo off
 * when standard input is one, else the first line of standard input. The
 * line is read from the descriptor into BUFFER alone (no stdio buffer keeps
 * a copy, and nothing past its end is read); the line end is dropped. 1 when a secret was read, -1 when it is longer than
 * BUFFER holds (BUFFER is then wiped: a cut secret is never used), 0
 * otherwise. */
int vq_cli_read_secret(const char *env_name, const char *prompt, char *buffer, size_t size);

/* Overwrites a secret once it has served. */
void vq_cli_wipe(char *secret, size_t size);

#ifdef __cplusplus
}
#endif

#endif
