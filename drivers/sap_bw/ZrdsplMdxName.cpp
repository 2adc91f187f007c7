// Names put into MDX text: one bracketing for every statement the driver
// builds, kept apart so that the text builders stand without the rest.
#include "ZrdsplSchema.h"

void zrdsplAppendBracketed(std::string &mdx, const char *name) {
  mdx += '[';
  for (const char *p = name; p && *p; ++p) {
    mdx += *p;
    if (*p == ']') mdx += ']';  // so that a name cannot end the bracket early
  }
  mdx += ']';
}
