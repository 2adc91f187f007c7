// The property definition reader under libFuzzer: the input is a property
// definition file. Every template read is composed, and every statement
// built must parse as MDX naming exactly the properties of its slot, each
// inside its own brackets, whatever the names hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "Mdx.h"
#include "ZrdsplPropertyDefs.h"

namespace {

const std::string &ScratchFile() {
  static const std::string path = "/tmp/fuzz_property_defs_" + std::to_string(getpid()) + ".ini";
  return path;
}

std::string UpToNul(const std::string &s) { return s.substr(0, s.find('\0')); }

void CheckStatement(const ZRDSPL_DIALECT &dialect, const CZRDSPLPropertyHierarchy &h, const std::string &levelKey,
                    const CZRDSPLPropertySlot &slot) {
  if (!slot.query) return;
  for (const char *hierarchyName : {"Brands", "", "x]y"}) {
    auto text = zrdsplFillQuery(*slot.query, "[Regions].[France]", hierarchyName);
    if (!text) continue;
    olapprov::MdxStatement st = olapprov::ParseMdx(*text);  // a statement that does not parse is a fault
    size_t most = ZRDSPL_MAX_TEXT_VALUES - (slot.captionPosition >= 0 ? 1 : 0);
    size_t n = std::min(slot.properties.size(), most);
    if (st.axes.size() != 1 || st.axes[0].properties.size() != n) __builtin_trap();
    for (size_t i = 0; i < n; ++i) {
      const auto &parts = st.axes[0].properties[i].parts;
      if (parts.empty() || parts.back().text != UpToNul(slot.properties[i])) __builtin_trap();
      if (parts.size() != (dialect.sapBw ? 2u : 3u) || parts[0].text.find(UpToNul(h.dimension)) != 0) __builtin_trap();
      if (!dialect.sapBw && parts[1].text != UpToNul(levelKey)) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  {
    std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
    out << input;
  }
  for (const ZRDSPL_DIALECT *dialect : {&ZRDSPL_DIALECT_SAP_BW, &ZRDSPL_DIALECT_OLAP_SERVICES}) {
    CZRDSPLPropertyCube cube;
    cube.server = "localhost";
    cube.catalog = "sales";
    cube.cube = "Sales";
    zrdsplReadCubeDefinitions(*dialect, ScratchFile(), cube);
    for (auto &[key, h] : cube.hierarchies) {
      zrdsplMatchLevels(*h, {{"(All)", "[R].[(All)]", 0}, {"Region", "[R].[Region]", 1}, {"Country", "[R].[Country]", 40}});
      for (LONG n : {-1, 0, 1, 2, 31, 32}) zrdsplFindLevelDefinition(*h, n);
      for (const auto &[levelKey, level] : h->levels)
        for (const CZRDSPLPropertySlot &slot : level.slots) {
          if (slot.format) zrdsplComposeText(*slot.format, {"a", "b"});
          CheckStatement(*dialect, *h, levelKey, slot);
        }
    }
  }
  // The whole input as one template and as the default format.
  CZRDSPLPropertySlot slot;
  zrdsplParseTemplate(input, slot);
  if (slot.format) zrdsplComposeText(*slot.format, std::vector<std::string>(slot.properties.size() + 1, "v"));
  zrdsplComposeText(zrdsplDefaultDescription(zrdsplParseDefaultFormat(input.c_str()), {"L1", "L2"}), {"v"});
  if (zrdsplParsePrefixes(input).size() > ZRDSPL_MAX_PREFIXES) __builtin_trap();
  return 0;
}
