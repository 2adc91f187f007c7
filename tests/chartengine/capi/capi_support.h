/* What the C hosts share: their tally of checks, and reading back the
 * files they had the engine write. */
#ifndef CAPI_SUPPORT_H
#define CAPI_SUPPORT_H

#include <stdio.h>

static int passed, failed;

static void check(int ok, const char *what, int line) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        fprintf(stderr, "FAILED (line %d): %s\n", line, what);
    }
}

#define CHECK(expr) check((expr) != 0, #expr, __LINE__)

/* Up to size bytes of the file into buffer; the count read, -1 when the
 * file cannot be opened. */
static long read_file(const char *path, unsigned char *buffer, long size) {
    FILE *f = fopen(path, "rb");
    long n;
    if (!f) return -1;
    n = (long)fread(buffer, 1, (size_t)size, f);
    fclose(f);
    return n;
}

#endif
