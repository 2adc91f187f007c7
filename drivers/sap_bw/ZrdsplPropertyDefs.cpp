/*
 * Turns the text templates of an ini file into parsed formats and MDX statements, and fits them to
 * the provider's levels. Section keys are split into dimension, hierarchy and level, each value is
 * parsed into its slot, and the statements are built once all slots are read. Matching then sets
 * the level masks; they start at zero, so a lookup by level number finds nothing until they are
 * set. Filling a statement and composing a text work on those results for one member at a time.
 * What the steps share is held in the cube entry, not in this code.
 */
#include "ZrdsplPropertyDefs.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "ZrdsplSchema.h"
#include "winprofile.h"

const char ZRDSPL_LEAF_LEVEL_ONLY[] = "LEAF LEVEL ONLY";
const char ZRDSPL_ALL_HIERARCHIES[] = "ALL HIERARCHIES";

// Key form 4 admits one-part keys alone, so a SAP BW definition read from the file is filed under
// the leaf-level key; "Product.Category" is passed over.
const ZRDSPL_DIALECT ZRDSPL_DIALECT_SAP_BW = {"SAP BW", 4, true};
// Key forms 3 is 1 + 2: three-part and two-part keys are read, and a bare dimension name is passed
// over.
const ZRDSPL_DIALECT ZRDSPL_DIALECT_OLAP_SERVICES = {"OLAP Services", 3, false};

namespace {

constexpr const char *kSlotNames[ZRDSPL_SLOTS] = {"SHORT", "LONG", "DESC"};
constexpr size_t kProfileStep = 1024;
// An ini value or key list longer than this is cut: far beyond any template.
constexpr size_t kProfileMost = 1 << 20;

std::string Bracketed(const std::string &name) {
  std::string out;
  zrdsplAppendBracketed(out, name.c_str());
  return out;
}

// A name the provider gave already bracketed ("[...]" with every inner "]"
// doubled) stands as it is; anything else is bracketed here.
std::string ProviderName(const std::string &name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    bool wellFormed = true;
    // An inner "]" must be followed by a second one that is not the closing bracket. "[a]]b]"
    // passes, while "[a].[b]" fails at its first "]" and is bracketed as a whole.
    for (size_t i = 1; i + 1 < name.size() && wellFormed; ++i) {
      if (name[i] != ']') continue;
      if (i + 2 < name.size() && name[i + 1] == ']') ++i;
      else wellFormed = false;
    }
    if (wellFormed) return name;
  }
  return Bracketed(name);
}

void AppendText(ZRDSPL_QUERY &query, const std::string &text) {
  if (!query.empty() && query.back().kind == ZRDSPL_QUERY_PIECE::kText) query.back().text += text;
  else query.push_back({ZRDSPL_QUERY_PIECE::kText, text});
}

// Joins neighbouring literals into one piece. A piece with a value of 0 or more is a value place
// and must not take text, because composing ignores the text of such a piece.
void AppendText(ZRDSPL_TEXT_FORMAT &format, const std::string &text) {
  if (text.empty()) return;
  if (!format.empty() && format.back().value < 0) format.back().text += text;
  else format.push_back({text, -1});
}

// Reads a profile text into a buffer grown by steps while the text fills it
// to within two characters. A key list (null key) can be no longer than the
// file, so its buffer is sized from the file at once.
std::string ReadGrowing(const char *section, const char *key, const std::string &file) {
  std::vector<char> buffer;
  size_t first = kProfileStep;
  if (!key) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return std::string();
    first = std::min<size_t>(size + 2, kProfileMost);
  }
  for (size_t size = std::max<size_t>(first, 2);; size += kProfileStep) {
    buffer.assign(size, '\0');
    DWORD n = GetPrivateProfileStringA(section, key, "", buffer.data(), static_cast<DWORD>(size), file.c_str());
    // A cut value fills the buffer to size - 1, so a count near the size means another try: 1021
    // characters are accepted at 1024, 1022 lead to a read with 2048. The string is built with its
    // count because a key list holds zeros between its names.
    if (!key || n + 2 < size || size >= kProfileMost) return std::string(buffer.data(), n);
  }
}

}  // namespace

// Value numbers follow the order of first use, with the caption taking one number but no property
// entry. "[Color] - [Caption] ([Size])" gives the properties Color and Size, caption position 1,
// and value places 0, 1 and 2. A repeated caption reuses its number; a repeated property gets a
// new one.
void zrdsplParseTemplate(const std::string &value, CZRDSPLPropertySlot &slot) {
  slot.format.reset();
  slot.properties.clear();
  slot.captionPosition = -1;
  // The format stays unset here, so zrdsplBuildCommands skips the slot although its level entry
  // exists.
  if (value.empty()) return;  // the key makes the level definition, without a text
  ZRDSPL_TEXT_FORMAT format;
  std::string literal;
  auto flush = [&] {
    AppendText(format, literal);
    literal.clear();
  };
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '[') {
      size_t close = value.find(']', i + 1);
      if (close == std::string::npos) break;  // an unclosed reference ends the template
      std::string name = value.substr(i + 1, close - i - 1);
      // The text gathered so far must go out before the value place, or the pieces would change
      // order.
      flush();
      int index;
      if (strcasecmp(name.c_str(), "caption") == 0) {
        if (slot.captionPosition < 0) slot.captionPosition = static_cast<SHORT>(slot.properties.size());
        index = slot.captionPosition;
      } else {
        // Once the caption has a number, the properties after it move up by one: with one property
        // stored and the caption at 1, the next property is value 2.
        index = static_cast<int>(slot.properties.size()) + (slot.captionPosition >= 0 ? 1 : 0);
        slot.properties.push_back(name);
      }
      format.push_back({std::string(), index});
      i = close;
    } else if (c == '\\') {
      if (i + 1 >= value.size()) break;
      char n = value[++i];
      literal += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      continue;  // real tabs and line breaks are written as \t and \n
    } else {
      literal += c;
    }
  }
  flush();
  slot.format = std::move(format);
}

ZRDSPL_DEFAULT_FORMAT zrdsplParseDefaultFormat(const char *text) {
  using Piece = ZRDSPL_DEFAULT_FORMAT::Piece;
  ZRDSPL_DEFAULT_FORMAT out;
  if (!text) {
    out.pieces = {{Piece::kText, "\n\t"}, {Piece::kLabel, {}}, {Piece::kText, " : "}, {Piece::kValue, {}}};
    return out;
  }
  std::string s = text, literal;
  bool label = false, value = false;
  auto flush = [&] {
    if (!literal.empty()) out.pieces.push_back({Piece::kText, literal});
    literal.clear();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    // Only the first "[Caption]" and the first "[Value]" become places, matched with exact case;
    // further ones stay as literal text. The index moves on by 8 or 6 because the loop adds the
    // last step itself.
    if (!label && s.compare(i, 9, "[Caption]") == 0) {
      flush();
      out.pieces.push_back({Piece::kLabel, {}});
      label = true;
      i += 8;
    } else if (!value && s.compare(i, 7, "[Value]") == 0) {
      flush();
      out.pieces.push_back({Piece::kValue, {}});
      value = true;
      i += 6;
    } else if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      if (n == 'n') literal += '\n';
      else if (n == 't') literal += '\t';
      else {
        // Unlike in a template, an unknown escape keeps its backslash: "\x" stays two characters
        // here, but becomes "x" there.
        literal += '\\';
        literal += n;
      }
    } else {
      literal += s[i];
    }
  }
  flush();
  return out;
}

// Value i belongs to label i, so the values must later be given in label order. With the built-in
// format, the labels Color and Size give "\n\tColor : ", value 0, "\n\tSize : ", value 1.
ZRDSPL_TEXT_FORMAT zrdsplDefaultDescription(const ZRDSPL_DEFAULT_FORMAT &format,
                                            const std::vector<std::string> &labels) {
  ZRDSPL_TEXT_FORMAT out;
  for (size_t i = 0; i < labels.size(); ++i)
    for (const auto &piece : format.pieces) {
      switch (piece.kind) {
        case ZRDSPL_DEFAULT_FORMAT::Piece::kText: AppendText(out, piece.text); break;
        case ZRDSPL_DEFAULT_FORMAT::Piece::kLabel: AppendText(out, labels[i]); break;
        case ZRDSPL_DEFAULT_FORMAT::Piece::kValue: out.push_back({std::string(), static_cast<int>(i)}); break;
      }
    }
  return out;
}

std::string zrdsplComposeText(const ZRDSPL_TEXT_FORMAT &format, const std::vector<std::string> &values) {
  std::string out;
  for (const ZRDSPL_TEXT_PIECE &piece : format) {
    if (piece.value < 0) out += piece.text;
    else if (static_cast<size_t>(piece.value) < values.size()) out += values[piece.value];
    else out += ' ';
  }
  return out;
}

std::vector<std::string> zrdsplSplitKey(const std::string &key) {
  std::vector<std::string> parts;
  size_t at = 0;
  // The bound includes the size so that the last part is taken too; the step past the end then
  // stops the loop. "Product..Category" gives two parts, and an empty key gives none.
  while (at <= key.size()) {
    size_t dot = key.find('.', at);
    if (dot == std::string::npos) dot = key.size();
    if (dot > at) parts.push_back(key.substr(at, dot - at));
    at = dot + 1;
  }
  return parts;
}

std::vector<std::string> zrdsplParsePrefixes(const std::string &text) {
  std::vector<std::string> prefixes;
  for (const std::string &item : [&] {
         std::vector<std::string> items;
         size_t at = 0;
         while (at <= text.size()) {
           size_t comma = text.find(',', at);
           if (comma == std::string::npos) comma = text.size();
           items.push_back(text.substr(at, comma - at));
           at = comma + 1;
         }
         return items;
       }()) {
    // Empty items are dropped before the limit is tested, so they do not use up places. Blanks are
    // not trimmed: "A, B" gives "A" and " B".
    if (item.empty()) continue;
    if (prefixes.size() == ZRDSPL_MAX_PREFIXES) break;
    prefixes.push_back(item);
  }
  return prefixes;
}

// This is a map key, not MDX: a "]" inside a name is not doubled. With no hierarchy, Product
// becomes "[Product].[ALL HIERARCHIES]" for SAP BW and "[Product].[]" for OLAP Services.
std::string zrdsplHierarchyKey(const ZRDSPL_DIALECT &dialect, const std::string &dimension,
                               const std::string &hierarchy) {
  const std::string &h = dialect.sapBw && hierarchy.empty() ? std::string(ZRDSPL_ALL_HIERARCHIES) : hierarchy;
  return "[" + dimension + "].[" + h + "]";
}

void zrdsplBuildCommands(const ZRDSPL_DIALECT &dialect, const std::string &cube, const std::string &dimension,
                         const std::string &hierarchy, const std::string &levelKey, CZRDSPLPropertyLevel &level,
                         bool bracketNames) {
  for (CZRDSPLPropertySlot &slot : level.slots) {
    // A slot whose template uses only the caption or plain text has nothing to fetch, so it gets
    // no statement.
    if (!slot.format || slot.properties.empty()) continue;
    // The caption takes one of the 32 values, which leaves 31 properties to ask for; those beyond
    // are left out of the statement.
    size_t most = ZRDSPL_MAX_TEXT_VALUES - (slot.captionPosition >= 0 ? 1 : 0);
    ZRDSPL_QUERY query;
    AppendText(query, "SELECT \n{");
    query.push_back({ZRDSPL_QUERY_PIECE::kMember, {}});
    AppendText(query, "}\nPROPERTIES\n");
    for (size_t i = 0; i < slot.properties.size() && i < most; ++i) {
      const std::string &property = slot.properties[i];
      if (i > 0) AppendText(query, ",\n");
      if (dialect.sapBw) {
        AppendText(query, " " + Bracketed(dimension) + "." + (bracketNames ? Bracketed(property) : ProviderName(property)));
        continue;
      }
      // The hierarchy is not known until a member is at hand, so its place is held by a piece that
      // zrdsplFillQuery replaces. Otherwise the name is fixed now, as in
      // "[Product.Standard].[Category].[Color]".
      if (hierarchy == ZRDSPL_ALL_HIERARCHIES) {
        AppendText(query, " ");
        query.push_back({ZRDSPL_QUERY_PIECE::kHierarchy, dimension});
      } else {
        AppendText(query, " " + Bracketed(hierarchy.empty() ? dimension : dimension + "." + hierarchy));
      }
      AppendText(query, "." + Bracketed(levelKey) + "." + Bracketed(property));
    }
    AppendText(query, dialect.sapBw ? "\nON AXIS(0)\nFROM " : "\nON COLUMNS\nFROM ");
    AppendText(query, Bracketed(cube));
    slot.query = std::move(query);
  }
}

std::optional<std::string> zrdsplFillQuery(const ZRDSPL_QUERY &query, const std::string &member,
                                           const std::string &hierarchyName) {
  std::string out;
  for (const ZRDSPL_QUERY_PIECE &piece : query) {
    switch (piece.kind) {
      case ZRDSPL_QUERY_PIECE::kText: out += piece.text; break;
      case ZRDSPL_QUERY_PIECE::kMember: out += member; break;  // a unique name, bracketed by its provider
      case ZRDSPL_QUERY_PIECE::kHierarchy:
        if (hierarchyName.empty()) return std::nullopt;
        // Dimension and hierarchy are bracketed together as one name, the same form that
        // zrdsplBuildCommands writes for a fixed hierarchy.
        out += Bracketed(piece.text + "." + hierarchyName);
        break;
    }
  }
  return out;
}

std::string zrdsplReadProfileText(const std::string &file, const std::string &section, const std::string &key) {
  return ReadGrowing(section.c_str(), key.c_str(), file);
}

std::vector<std::string> zrdsplReadProfileKeys(const std::string &file, const std::string &section) {
  std::string list = ReadGrowing(section.c_str(), nullptr, file);
  std::vector<std::string> keys;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    // Stopping at an empty name or at the end of the string works whether or not the count
    // includes the last name's own zero.
    if (end == at) break;  // the second zero ends the list
    keys.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return keys;
}

void zrdsplReadDefinitions(const ZRDSPL_DIALECT &dialect, const std::string &file, int slot,
                           CZRDSPLPropertyCube &cube) {
  if (slot < 0 || slot >= ZRDSPL_SLOTS) return;
  const std::string names[] = {cube.server + "." + cube.catalog + "." + cube.cube, cube.catalog + "." + cube.cube,
                               cube.cube};
  std::string section;
  std::vector<std::string> keys;
  // The first section with keys is used alone; sections are not merged. Each slot searches for
  // itself, so SHORT may come from the server's section and LONG from the one that names just the
  // cube.
  for (const std::string &name : names) {
    section = std::string(dialect.name) + " - " + name + " - " + kSlotNames[slot];
    keys = zrdsplReadProfileKeys(file, section);
    if (!keys.empty()) break;
  }
  for (const std::string &key : keys) {
    std::string value = zrdsplReadProfileText(file, section, key);
    std::vector<std::string> parts = zrdsplSplitKey(key);
    size_t n = parts.size();
    DWORD form = n == 3 ? 1 : n == 2 ? 2 : n == 1 ? 4 : 0;
    // Keys with no parts or more than three have form 0 and are dropped here, before parts[0] is
    // read.
    if (!(dialect.keyForms & form)) continue;
    const std::string &dimension = parts[0];
    std::string hierarchy = n == 3 ? parts[1] : std::string();
    std::string levelKey = n == 1 ? std::string(ZRDSPL_LEAF_LEVEL_ONLY) : parts[n - 1];
    // The three slots share one entry per hierarchy, so a later slot adds to the levels an earlier
    // one made.
    auto &entry = cube.hierarchies[zrdsplHierarchyKey(dialect, dimension, hierarchy)];
    if (!entry) {
      entry = std::make_shared<CZRDSPLPropertyHierarchy>();
      entry->dimension = dimension;
      entry->hierarchy = hierarchy;
      entry->state = 1;
    }
    CZRDSPLPropertySlot &s = entry->levels[levelKey].slots[slot];
    // Only OLAP Services statements name their hierarchy, and only when the
    // key names every hierarchy of the dimension.
    s.hierarchyPlaceholder = !dialect.sapBw && hierarchy == ZRDSPL_ALL_HIERARCHIES;
    zrdsplParseTemplate(value, s);
  }
}

void zrdsplReadCubeDefinitions(const ZRDSPL_DIALECT &dialect, const std::string &file, CZRDSPLPropertyCube &cube) {
  for (int slot = 0; slot < ZRDSPL_SLOTS; ++slot) zrdsplReadDefinitions(dialect, file, slot, cube);
  // The names come plain from the file, hence the request to bracket every property name.
  for (auto &[key, entry] : cube.hierarchies)
    for (auto &[levelKey, level] : entry->levels)
      zrdsplBuildCommands(dialect, cube.cube, entry->dimension, entry->hierarchy, levelKey, level, true);
}

CZRDSPLPropertyLevel *zrdsplFindLevelDefinition(CZRDSPLPropertyHierarchy &hierarchy, LONG levelNumber) {
  // A mask has 32 bits, and shifting by a number outside 0 to 31 is undefined.
  if (levelNumber < 0 || levelNumber > 31) return nullptr;
  DWORD bit = DWORD{1} << levelNumber;
  // The map is walked in key order, so if two definitions hold the same bit, the one whose key
  // sorts first is returned.
  for (auto &[key, level] : hierarchy.levels)
    if (level.mask & bit) return &level;
  return nullptr;
}

void zrdsplMatchLevels(CZRDSPLPropertyHierarchy &hierarchy, const std::vector<ZRDSPL_LEVEL_INFO> &levels) {
  hierarchy.providerLevels = levels;
  auto bit = [](LONG n) { return n >= 0 && n <= 31 ? DWORD{1} << n : DWORD{0}; };
  if (auto leaf = hierarchy.levels.find(ZRDSPL_LEAF_LEVEL_ONLY); leaf != hierarchy.levels.end()) {
    // The leaf number is taken from the count of levels: four levels give bit 3, a mask of 8.
    // Levels above the leaf get no definition.
    if (!levels.empty()) leaf->second.mask |= bit(static_cast<LONG>(levels.size()) - 1);
    return;
  }
  for (const ZRDSPL_LEVEL_INFO &level : levels) {
    auto found = hierarchy.levels.find(level.name);
    // Names are compared with exact case. A name that occurs at levels 1 and 3 collects both bits,
    // 2 + 8 = 10. A level without a definition gets an empty one, so that a lookup by its number
    // still finds an entry.
    if (found != hierarchy.levels.end()) found->second.mask |= bit(level.number);
    else hierarchy.levels[level.name].mask = bit(level.number);
  }
}
