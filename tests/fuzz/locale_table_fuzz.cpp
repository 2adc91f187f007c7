// libFuzzer target for the locale.tab reader: any bytes are read as the
// table file (from an in-memory file, so no disk is touched), then codes
// taken from the input, the built-in one and the empty one are selected and
// every field of a selected record is read. It must never crash, leak,
// overrun or hang.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LocaleTable.h"

namespace {

// One in-memory file for the whole run, rewritten for every input.
const std::string &TablePath() {
  static const std::string path = [] {
    int fd = memfd_create("locale.tab", 0);
    if (fd < 0)
      std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

void WriteTable(const uint8_t *data, size_t size) {
  FILE *file = std::fopen(TablePath().c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
    std::abort();
}

void Touch(const LocaleInfo *info) {
  if (!info)
    return;
  CString all = info->GetCode() + info->GetName() + info->GetName("x") + info->GetCharset() +
                info->GetDecimalSeparator() + info->GetThousandsSeparator() +
                info->GetIntlCurrencySymbol() + info->GetCurrencySymbol() +
                info->GetMonDecimalSeparator() + info->GetMonThousandsSeparator() +
                info->GetPositiveSign() + info->GetNegativeSign() + info->GetFurtherText();
  volatile int sum = all.GetLength() + static_cast<int>(info->GetLocaleId()) + info->GetGrouping() +
                     info->GetMonGrouping() + info->GetNegativeLayout() + info->GetLeadingZero();
  (void)sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  WriteTable(data, size);
  CLocaleTable table;
  if (!table.ReadFile(TablePath().c_str()))
    std::abort(); // the file is there: the built-in line must not stand in
  // The first token of the input as a code, as a caller would pass one.
  std::string code(reinterpret_cast<const char *>(data), size);
  code = code.substr(0, code.find_first_of(" \t\r\n"));
  code = code.c_str(); // up to a NUL, as a C string argument ends there
  for (const char *c : {code.c_str(), "en", "EN", ""})
    Touch(table.SelectLocale(c));
  Touch(table.GetSelected());
  return 0;
}
