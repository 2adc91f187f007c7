/* The records arrive as byte images of their packed little-endian layouts
 * and are read field by field. */
#include "drvhost_metadata.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* Prints the cube's information, its dimensions or its measures for a one-word command. The driver
   fills plain byte buffers passed as record pointers, and Le16, Le32 and Field pick values out at
   fixed offsets, so neither struct padding nor host byte order matters. DrvhostIsMetadataCommand
   recognises a word, and DrvhostRunMetadataCommand sends it to Info or List. Each buffer size must
   cover both what the driver writes and the furthest offset read. */
#define INFO_SIZE 640
#define DIMENSION_SIZE 16
#define MEASURE_SIZE 20
#define MAX_IDS 256

typedef ZRDS_STATUS (*InfoFn)(ZRDS_HDRV, uint16_t, struct ZRDS_INFO *);
typedef ZRDS_STATUS (*TextFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, uint16_t, char *, uint16_t);
typedef ZRDS_STATUS (*DimensionFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, struct ZRDS_DIMENSION *);
typedef ZRDS_STATUS (*MeasureFn)(ZRDS_HDRV, uint16_t, ZRDS_ID, struct ZRDS_MEASURE *);
typedef ZRDS_STATUS (*ListFn)(ZRDS_HDRV, uint16_t, ZRDS_ID *, uint16_t, uint16_t *);

/* DrvhostRunMetadataCommand compares against the same words, so a new command has to be added in
   both places. */
static const char *const kCommands[] = {"info", "dimensions", "measures"};

static uint32_t Le32(const unsigned char *p) {
  /* Each byte is widened before its shift, since a top byte of 0x80 or more would overflow a
     signed int. Bytes 01 02 00 00 give 513. */
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static uint16_t Le16(const unsigned char *p) { return (uint16_t)(p[0] | p[1] << 8); }

/* A fixed text field, printed up to its NUL or its end. */
static void Field(const char *label, const unsigned char *p, size_t size) {
  /* The precision keeps printf inside the field when its text fills it and leaves no NUL. */
  printf("  %-16s %.*s\n", label, (int)strnlen((const char *)p, size), (const char *)p);
}

static void *Entry(void *library, const char *prefix, const char *operation) {
  char name[64];
  snprintf(name, sizeof name, "%s%s", prefix, operation);
  return dlsym(library, name);
}

/* The text of one type of an object, or "" when the driver has none. */
static const char *Text(TextFn text, ZRDS_HDRV driver, uint16_t c, ZRDS_ID id, uint16_t type, char *buffer,
                        uint16_t size) {
  buffer[0] = '\0';
  /* Cleared again on failure, because the driver may have written part of a text; callers print
     the buffer without a check. */
  if (text(driver, c, id, type, buffer, (uint16_t)(size - 1)) != ZRDS_OK) buffer[0] = '\0';
  return buffer;
}

int DrvhostIsMetadataCommand(const char *word) {
  for (size_t i = 0; i < sizeof kCommands / sizeof kCommands[0]; ++i)
    if (strcmp(word, kCommands[i]) == 0) return 1;
  return 0;
}

static int Info(void *library, const char *prefix, ZRDS_HDRV driver, uint16_t c) {
  InfoFn info = (InfoFn)Entry(library, prefix, "GetInfo");
  unsigned char record[INFO_SIZE];
  /* Fields the driver leaves unwritten then print as empty text or 0. */
  memset(record, 0, sizeof record);
  if (!info || info(driver, c, (struct ZRDS_INFO *)record) != ZRDS_OK) return 1;
  printf("info\n");
  /* The offsets join up: 548 + 32 is 580, 580 + 16 is 596 where the counts' header starts, and its
     last value at 596 + 40 ends exactly at 640. */
  Field("database", record, 260);
  Field("server", record + 548, 32);
  Field("server type", record + 580, 16);
  const unsigned char *h = record + 596;
  printf("  %-16s %u\n  %-16s %u\n  %-16s %u\n  %-16s %u\n", "dimensions", Le16(h + 16), "measures", Le16(h + 20),
         "categories", Le32(h + 24), "measures id", Le32(h + 40));
  return 0;
}

static int List(void *library, const char *prefix, ZRDS_HDRV driver, uint16_t c, int measures) {
  ListFn list = (ListFn)Entry(library, prefix, measures ? "GetMeasureList" : "GetDimensionList");
  TextFn text = (TextFn)Entry(library, prefix, "GetText");
  DimensionFn dimension = (DimensionFn)Entry(library, prefix, "GetDimension");
  MeasureFn measure = (MeasureFn)Entry(library, prefix, "GetMeasure");
  ZRDS_ID ids[MAX_IDS + 1];
  uint16_t count = 0;
  /* All four entry points are required whichever list is asked for, so a driver without GetMeasure
     fails "dimensions" too. */
  if (!list || !text || !dimension || !measure || list(driver, c, ids, MAX_IDS, &count) != ZRDS_OK) return 1;
  /* The count drives the loop over ids, so it is cut to the capacity the driver was given. */
  if (count > MAX_IDS) count = MAX_IDS;
  printf("%s (%u)\n", measures ? "measures" : "dimensions", (unsigned)count);
  for (uint16_t i = 0; i < count; ++i) {
    char name[256], label[256], format[256];
    Text(text, driver, c, ids[i], 0, name, sizeof name);
    Text(text, driver, c, ids[i], 1, label, sizeof label);
    if (measures) {
      unsigned char m[MEASURE_SIZE];
      /* Unlike a missing text, an unreadable record ends the whole list with 1; the lines before
         it are already printed. */
      if (measure(driver, c, ids[i], (struct ZRDS_MEASURE *)m) != ZRDS_OK) return 1;
      Text(text, driver, c, ids[i], 5, format, sizeof format);
      printf("  %-5u %-12s %-26s decimals %u  format \"%s\"\n", (unsigned)ids[i], name, label, Le16(m + 8),
             format);
    } else {
      unsigned char d[DIMENSION_SIZE];
      if (dimension(driver, c, ids[i], (struct ZRDS_DIMENSION *)d) != ZRDS_OK) return 1;
      /* The last value read, four bytes at offset 12, ends at byte 16, the full DIMENSION_SIZE. */
      printf("  %-5u %-12s %-26s root %u, about %u categories\n", (unsigned)ids[i], name, label, Le32(d + 8),
             Le32(d + 12));
    }
  }
  return 0;
}

int DrvhostRunMetadataCommand(void *library, const char *prefix, ZRDS_HDRV driver, uint16_t connection,
                              const char *word) {
  if (strcmp(word, "info") == 0) return Info(library, prefix, driver, connection);
  if (strcmp(word, "dimensions") == 0) return List(library, prefix, driver, connection, 0);
  if (strcmp(word, "measures") == 0) return List(library, prefix, driver, connection, 1);
  /* An unknown word gives the same 1 as a driver failure, so callers tell them apart with
     DrvhostIsMetadataCommand beforehand. */
  return 1;
}
