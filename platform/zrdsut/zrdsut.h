// The data-server utility and message services both drivers rely on: where
// the product ini file and the program directory are, and the product's
// message texts.
#pragma once

#include <cstdint>

extern "C" {

// Full path of the product ini file: vorquay.ini in the program directory
// (VQ_HOME when set, else the directory of the running program). The text
// belongs to the library and stays valid until the next call on the thread.
const char *zrdsGetIniFileName(void);

// The program directory, without a trailing separator; owned as above.
const char *zrdsGetAppBinDirectoryName(void);

// The product message `number` into `buffer`, cut to `size` bytes including
// the NUL. An unknown number gives an empty text.
void zrdsGetMessage(uint32_t number, char *buffer, uint32_t size);
}
