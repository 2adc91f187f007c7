/* What the C hosts read back of the files they had the engine write. */
#ifndef CAPI_FILES_H
#define CAPI_FILES_H

#include <stdio.h>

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
