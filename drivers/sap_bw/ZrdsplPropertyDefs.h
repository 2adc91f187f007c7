// Member-property text definitions as the property definition file gives
// them: the templates of the SHORT, LONG and DESC texts per cube, hierarchy
// and level, the default-description format, and the MDX statements that
// fetch a member's property values. Plain data and text work, without a
// provider: placeholders are pieces of their own, never characters inside a
// text, so nothing read from the file, the provider or a name can act as one.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wintypes.h"

enum : int { ZRDSPL_SLOT_SHORT = 0, ZRDSPL_SLOT_LONG = 1, ZRDSPL_SLOT_DESC = 2, ZRDSPL_SLOTS = 3 };

// A text is composed from at most this many values.
constexpr size_t ZRDSPL_MAX_TEXT_VALUES = 32;
// SAP BW property prefixes used at most.
constexpr size_t ZRDSPL_MAX_PREFIXES = 10;

extern const char ZRDSPL_LEAF_LEVEL_ONLY[];     // "LEAF LEVEL ONLY"
extern const char ZRDSPL_ALL_HIERARCHIES[];     // "ALL HIERARCHIES"

// A piece of a composed text: literal text, or the value numbered `value`.
struct ZRDSPL_TEXT_PIECE {
  std::string text;
  int value = -1;
};
using ZRDSPL_TEXT_FORMAT = std::vector<ZRDSPL_TEXT_PIECE>;

// A piece of a property statement: literal text, the member's unique name,
// or the bracketed "<dimension>.<hierarchy name>" of the member's hierarchy.
struct ZRDSPL_QUERY_PIECE {
  enum Kind { kText, kMember, kHierarchy } kind = kText;
  std::string text;  // kText: the text; kHierarchy: the dimension name
};
using ZRDSPL_QUERY = std::vector<ZRDSPL_QUERY_PIECE>;

struct CZRDSPLPropertySlot {
  std::optional<ZRDSPL_TEXT_FORMAT> format;  // none: the slot is not defined
  std::vector<std::string> properties;       // in the order of their values
  std::optional<ZRDSPL_QUERY> query;         // none until built
  BYTE hierarchyPlaceholder = 0;
  SHORT captionPosition = -1;  // the value that is the member's caption; -1 none
};

struct CZRDSPLPropertyLevel {
  DWORD mask = 0;  // bit n: applies to the members of level number n
  std::array<CZRDSPLPropertySlot, ZRDSPL_SLOTS> slots;
  BYTE defaultBuilt = 0;
};

// A level of the provider: {LEVEL_NAME, LEVEL_UNIQUE_NAME, LEVEL_NUMBER}.
struct ZRDSPL_LEVEL_INFO {
  std::string name, uniqueName;
  LONG number = 0;
};

struct CZRDSPLPropertyHierarchy {
  std::string dimension, hierarchy;
  WORD state = 0;  // 0 made empty at run time, 1 read or copied, 2 matched to levels
  std::map<std::string, CZRDSPLPropertyLevel> levels;  // by level key
  std::vector<ZRDSPL_LEVEL_INFO> providerLevels;       // as matched, rowset order
};

// What the default description is made with: a template of one property's
// line, its label and value places.
struct ZRDSPL_DEFAULT_FORMAT {
  struct Piece {
    enum Kind { kText, kLabel, kValue } kind = kText;
    std::string text;
  };
  std::vector<Piece> pieces;
};

struct CZRDSPLPropertyCube {
  std::string server, catalog, cube;
  std::map<std::string, std::shared_ptr<CZRDSPLPropertyHierarchy>> hierarchies;  // by hierarchy key
  // The settings in force when the entry was made.
  BYTE enableDefault = 1;
  ZRDSPL_DEFAULT_FORMAT defaultFormat;
  std::vector<std::string> prefixes;
};

// The two provider families and what differs between them.
struct ZRDSPL_DIALECT {
  const char *name;  // "SAP BW" or "OLAP Services": definition sections
  DWORD keyForms;    // bit 0 three-part keys, bit 1 two-part, bit 2 one-part
  bool sapBw;
};
extern const ZRDSPL_DIALECT ZRDSPL_DIALECT_SAP_BW;
extern const ZRDSPL_DIALECT ZRDSPL_DIALECT_OLAP_SERVICES;

// A template value of the file parsed into a slot's format, property list
// and caption position (the slot's query and placeholder flag untouched).
void zrdsplParseTemplate(const std::string &value, CZRDSPLPropertySlot &slot);

// The [Property Formats] "Default Format" text read into its pieces; the
// built-in one when `text` is null.
ZRDSPL_DEFAULT_FORMAT zrdsplParseDefaultFormat(const char *text);
// A DESC format of one line per label, each value in its label's order.
ZRDSPL_TEXT_FORMAT zrdsplDefaultDescription(const ZRDSPL_DEFAULT_FORMAT &format,
                                            const std::vector<std::string> &labels);

// The format with its value places filled; a value that is missing reads
// as a single blank.
std::string zrdsplComposeText(const ZRDSPL_TEXT_FORMAT &format, const std::vector<std::string> &values);

// The names of a key, split at "." (empty parts skipped).
std::vector<std::string> zrdsplSplitKey(const std::string &key);
// "Property Prefixes": comma-separated, empty items skipped, at most ten.
std::vector<std::string> zrdsplParsePrefixes(const std::string &text);

// The key of a hierarchy entry in its cube entry.
std::string zrdsplHierarchyKey(const ZRDSPL_DIALECT &dialect, const std::string &dimension,
                               const std::string &hierarchy);

// The statements of a level definition's slots that have a format and a
// property; `bracketNames` puts each SAP BW property name in brackets (else
// a name already bracketed is used as it stands).
void zrdsplBuildCommands(const ZRDSPL_DIALECT &dialect, const std::string &cube, const std::string &dimension,
                         const std::string &hierarchy, const std::string &levelKey, CZRDSPLPropertyLevel &level,
                         bool bracketNames);
// A statement with the member's unique name and its hierarchy's name put in;
// none when the statement needs a hierarchy name and it is empty.
std::optional<std::string> zrdsplFillQuery(const ZRDSPL_QUERY &query, const std::string &member,
                                           const std::string &hierarchyName);

// The value of a key of an ini file, whatever its length ("" when absent).
std::string zrdsplReadProfileText(const std::string &file, const std::string &section, const std::string &key);
// The key names of a section, in file order.
std::vector<std::string> zrdsplReadProfileKeys(const std::string &file, const std::string &section);

// Reads the definition sections of one slot of a cube (the first of
// "<dialect> - <server>.<catalog>.<cube> - <slot>", "... - <catalog>.<cube>
// - ..." and "... - <cube> - ..." that has keys) into the cube entry.
void zrdsplReadDefinitions(const ZRDSPL_DIALECT &dialect, const std::string &file, int slot,
                           CZRDSPLPropertyCube &cube);
// All three slots, then the statements of every level definition.
void zrdsplReadCubeDefinitions(const ZRDSPL_DIALECT &dialect, const std::string &file, CZRDSPLPropertyCube &cube);

// The first definition whose mask has the level's bit; null when none.
CZRDSPLPropertyLevel *zrdsplFindLevelDefinition(CZRDSPLPropertyHierarchy &hierarchy, LONG levelNumber);

// Matches a hierarchy entry's definitions to the provider's levels.
void zrdsplMatchLevels(CZRDSPLPropertyHierarchy &hierarchy, const std::vector<ZRDSPL_LEVEL_INFO> &levels);
