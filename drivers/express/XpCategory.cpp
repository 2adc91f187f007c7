// Category records as the model makes them: codes, labels, ids and the two
// caches that find them by code and by id.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XpConnect.h"
#include "XpError.h"
#include "XpGlobals.h"
#include "XpModel.h"
#include "XpStrings.h"

namespace xp {
namespace {

enum : WORD {
  kRtGetXpCategory = 110,
  kRtParseCategoryCode = 64,
  kRtName2Label = 65,
  kRtNewCategory = 66,
  kRtGetDimensionRec = 68,
};

// Stands in for a measure that has no format of its own.
constexpr char kDefaultFormat[] = "#,##0";

// The text comes from malloc because zrdsxpFreeCategoryRec releases it with free. The answer is
// null when memory runs out, which callers have to check.
char *Copy(const std::string &text) {
  auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// An id record is a single DWORD that owns nothing further.
void FreeIdRecord(void *record) { std::free(record); }

// Character classes of code page 1252, whatever the process locale.
bool Upper1252(unsigned char c) {
  // Besides A to Z these are the accented capitals; 0xD7 is left out because it is the
  // multiplication sign in the middle of their range.
  return (c >= 'A' && c <= 'Z') || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F ||
         (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
bool Lower1252(unsigned char c) {
  // 0xF7, the division sign, is left out for the same reason.
  return (c >= 'a' && c <= 'z') || c == 0x9A || c == 0x9C || c == 0x9E || c == 0xAA || c == 0xB5 || c == 0xBA ||
         (c >= 0xDF && c != 0xF7);
}
bool Alpha1252(unsigned char c) { return Upper1252(c) || Lower1252(c); }
bool Digit1252(unsigned char c) { return (c >= '0' && c <= '9') || c == 0xB2 || c == 0xB3 || c == 0xB9; }
bool Punct1252(unsigned char c) {
  // Blanks and control characters up to 0x20, 0x7F and the no-break space are not punctuation.
  // What remains after letters and digits is, the underscore included.
  if (c <= 0x20 || c == 0x7F || c == 0xA0) return false;
  return !Alpha1252(c) && !Digit1252(c);
}
unsigned char ToLower1252(unsigned char c) {
  if (!Upper1252(c)) return c;
  // The distance to the small letter differs by range: 0x9F goes to 0xFF, 0x8A to 0x9A by adding
  // 0x10, and 'A' (0x41) to 'a' (0x61) by adding 0x20.
  if (c == 0x9F) return 0xFF;
  if (c >= 0x8A && c <= 0x8E) return static_cast<unsigned char>(c + 0x10);
  return static_cast<unsigned char>(c + 0x20);
}

WORD EnsureCaches(XpDriver *driver, DatabaseEntry *db) {
  // The caches are made on first need. One maps a code to its id, the other an id to its record,
  // and a cache that already exists is kept as it is.
  const DWORD size = XpGlobals().initialCacheSize > 0 ? XpGlobals().initialCacheSize : 1024;
  if (db->categoryIds == nullptr && (db->categoryIds = XpCacheCreate(size, sizeof(DWORD), FreeIdRecord)) == nullptr)
    return XpFail(driver, kMsgNoMemory, kRtNewCategory);
  if (db->categoryRecords == nullptr &&
      (db->categoryRecords = XpCacheCreate(size, sizeof(CategoryRec), zrdsxpFreeCategoryRec)) == nullptr)
    return XpFail(driver, kMsgNoMemory, kRtNewCategory);
  return kXpDone;
}

// Inserts into a category cache, which grows by the configured step when it
// is full; a cache that cannot grow fails the insert with nothing recorded.
WORD Insert(XpDriver *driver, XpCache **cache, const char *name, const void *key, WORD keyLength,
            const void *record) {
  const DWORD step = XpGlobals().cacheResizeIncrement > 0 ? XpGlobals().cacheResizeIncrement : 2048;
  WORD r = XpCacheInsertGrowing(cache, name, step, key, keyLength, record);
  if (r == kXpDone) return r;
  if (r == kXpCacheFull) return kXpFailed;
  if (r == kXpCacheDuplicate) return XpFail(driver, kMsgDuplicateKey, kRtNewCategory);
  return XpFail(driver, kMsgNoMemory, kRtNewCategory);
}

}  // namespace

// Serves both as the free function of the record cache and for a record still being built. The
// latter comes from calloc, so members not yet filled are null and freeing them does nothing.
void zrdsxpFreeCategoryRec(void *record) {
  if (record == nullptr) return;
  auto *r = static_cast<CategoryRec *>(record);
  for (char *text : {r->code, r->label, r->description, r->format}) std::free(text);
  for (DWORD *list : {r->children, r->stepChildren, r->parents, r->stepParents}) std::free(list);
  std::free(record);
}

WORD XpFindCategoryId(DatabaseEntry *db, const char *code, DWORD *id) {
  if (db == nullptr || db->categoryIds == nullptr || code == nullptr) return kXpNotFound;
  // The terminating zero is part of the key. zrdsxpNewCategory stores codes the same way, and the
  // two lengths must agree or no code would be found.
  const size_t n = std::strlen(code) + 1;
  if (n > 0xFFFF) return kXpNotFound;
  const auto *found = static_cast<const DWORD *>(XpCacheFind(db->categoryIds, code, static_cast<WORD>(n)));
  // *id is written only when the code is found.
  if (found == nullptr) return kXpNotFound;
  *id = *found;
  return kXpDone;
}

WORD zrdsxpGetXpCategory(XpDriver *driver, DWORD id, CategoryRec **record) {
  if (driver == nullptr) return kXpFailed;
  if (id < kFirstMeasureId || record == nullptr) return XpFail(driver, kMsgBadParameter, kRtGetXpCategory);
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (db == nullptr || db->categoryRecords == nullptr) return kXpNotFound;
  // The key is the raw bytes of the DWORD id. The record handed out is the cache's own, so callers
  // must not free it.
  auto *found = static_cast<CategoryRec *>(XpCacheFind(db->categoryRecords, &id, sizeof id));
  if (found == nullptr) return kXpNotFound;
  *record = found;
  return kXpDone;
}

WORD zrdsxpGetDimensionRec(XpDriver *driver, DWORD id, DimensionEntry **row) {
  if (driver == nullptr) return kXpFailed;
  if (id < kFirstDimensionId || id >= kFirstMeasureId || row == nullptr)
    return XpFail(driver, kMsgBadParameter, kRtGetDimensionRec);
  DatabaseEntry *db = XpCurrentDatabase(driver);
  // Dimension ids run in step with the rows: kFirstDimensionId + 2 is row 2. The id stored in the
  // row is compared below to confirm it.
  const DWORD index = id - kFirstDimensionId;
  if (db == nullptr || db->dimensions.rows == nullptr || index >= static_cast<DWORD>(db->dimensions.count))
    return XpFail(driver, kMsgInternal, kRtGetDimensionRec);
  auto *r = reinterpret_cast<DimensionEntry *>(db->dimensions.rows) + index;
  if (r->dimension.id != id) return XpFail(driver, kMsgInternal, kRtGetDimensionRec);
  *row = r;
  return kXpDone;
}

// Each output may be null when that part is not wanted; the others receive a copy the caller
// frees, or null for a part the code lacks. "P^D:a^b:c" gives "P", "D" and "a^b:c"; "D" gives only
// the dimension; "D:" gives an empty value, not a null one.
WORD zrdsxpParseCategoryCode(XpDriver *driver, WORD routine, const char *code, char **prefix, char **dimension,
                             char **value) {
  if (driver == nullptr) return kXpFailed;
  if (code == nullptr) return XpFail(driver, kMsgBadParameter, routine);
  // The first ":" ends the dimension part and the prefix is what stands
  // before "^" within it, so a value holding ":" or "^" stays whole.
  const std::string s(code);
  const size_t colon = s.find(':');
  // Without a colon this takes the whole code, since the count is then npos.
  const std::string head = s.substr(0, colon);
  const size_t caret = head.find('^');
  std::string parts[3];
  bool present[3] = {caret != std::string::npos, true, colon != std::string::npos};
  if (present[0]) parts[0] = head.substr(0, caret);
  parts[1] = present[0] ? head.substr(caret + 1) : head;
  if (present[2]) parts[2] = s.substr(colon + 1);
  char **out[3] = {prefix, dimension, value};
  for (int i = 0; i < 3; ++i) {
    if (out[i] == nullptr) continue;
    *out[i] = nullptr;
    if (!present[i]) continue;
    if ((*out[i] = Copy(parts[i])) == nullptr) {
      // Copies already handed out are taken back, so the caller has nothing to free after a
      // failure.
      for (int k = 0; k < i; ++k)
        if (out[k] != nullptr) {
          std::free(*out[k]);
          *out[k] = nullptr;
        }
      return XpFail(driver, kMsgNoMemory, routine);
    }
  }
  return kXpDone;
}

namespace {

// The label of a name; the "By" form only for names that are codes of
// pseudo-categories (a value holding "^" is just a value).
WORD MakeLabel(XpDriver *driver, const char *name, bool pseudoCode, char **label) {
  if (driver == nullptr) return kXpFailed;
  // *label must be null on entry, so that a text already held there is not overwritten and lost.
  if (name == nullptr || label == nullptr || *label != nullptr) return XpFail(driver, kMsgBadParameter, kRtName2Label);
  const char *all = XpStringText(kStrMeasureDimension);
  const char *measures = XpStringText(kStrMeasuresLabel);
  const char *by = XpStringText(kStrBy);
  if (all == nullptr || measures == nullptr || by == nullptr) return XpFail(driver, kMsgInternal, kRtName2Label);
  std::string text;
  if (std::strcmp(name, all) == 0) {
    text = measures;
  } else if (const char *caret = pseudoCode ? std::strchr(name, '^') : nullptr) {
    // "X^GEO:A" becomes the "By" text followed by "^GEO"; the caret turns into a blank further
    // down. The search for the colon starts behind the "By" text, so a colon within that text does
    // not cut it.
    text = std::string(by) + caret;
    const size_t colon = text.find(':', std::strlen(by));
    if (colon != std::string::npos) text.resize(colon);
  } else {
    text = name;
  }
  // Capitals are changed only when the whole text has no small letter. "NEW_YORK" becomes "New
  // York", while "McDonald" keeps its inner capital.
  bool lower = false;
  for (char c : text) lower |= Lower1252(static_cast<unsigned char>(c));
  bool afterLetter = false, anyAlnum = false;
  for (char &c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Taken before the character is changed. A digit or a punctuation mark ends the word, so the
    // next letter stays a capital: "Q1SALES" gives "Q1Sales".
    const bool letter = Alpha1252(u);
    if (!lower && letter && afterLetter) c = static_cast<char>(ToLower1252(u));
    afterLetter = letter;
    if (Punct1252(u)) c = ' ';
    const auto now = static_cast<unsigned char>(c);
    anyAlnum |= Alpha1252(now) || Digit1252(now);
  }
  // A name such as "--" would turn into nothing but blanks, so it is used unchanged.
  if (!anyAlnum) text = name;
  if ((*label = Copy(text)) == nullptr) return XpFail(driver, kMsgNoMemory, kRtName2Label);
  return kXpDone;
}

}  // namespace

WORD zrdsxpXpName2Label(XpDriver *driver, const char *name, char **label) {
  return MakeLabel(driver, name, true, label);
}

// Builds the code, refuses one that is already known, fills a record with its texts and status
// bits, and enters it in both caches. A nonzero *id is taken as the new category's id; for 0 the
// next free one is made and handed back.
WORD zrdsxpNewCategory(XpDriver *driver, DWORD dimensionId, WORD kind, WORD index, DWORD creation, const char *value,
                       DWORD *id) {
  if (driver == nullptr) return kXpFailed;
  DatabaseEntry *db = XpCurrentDatabase(driver);
  // Index 0 is refused for every kind of category.
  if (id == nullptr || index == 0 || db == nullptr) return XpFail(driver, kMsgBadParameter, kRtNewCategory);
  if (EnsureCaches(driver, db) != kXpDone) return kXpFailed;
  const XpDimNodeEntry *node = kind == kCatMeasure ? nullptr : XpNode(db, index);
  const XpVarNodeEntry *var = kind == kCatMeasure ? XpVar(db, index) : nullptr;
  std::string code;
  if (kind == kCatRoot && node != nullptr) {
    code = node->name;
  } else if (kind == kCatValue && node != nullptr) {
    if (value == nullptr || value[0] == '\0') return XpFail(driver, kMsgBadParameter, kRtNewCategory);
    // A pseudo-category's value is already its complete code. Otherwise the node name goes in
    // front: node GEO and value BOSTON give "GEO:BOSTON".
    code = (creation & kCreatePseudo) != 0 ? std::string(value) : std::string(node->name) + ":" + value;
  } else if (kind == kCatMeasure && var != nullptr) {
    code = var->name;
  } else {
    return XpFail(driver, kMsgBadParameter, kRtNewCategory);
  }
  DWORD existing = 0;
  if (XpFindCategoryId(db, code.c_str(), &existing) == kXpDone) return XpFail(driver, kMsgInternal, kRtNewCategory);
  if (code.size() + 1 > 0xFFFF) return XpFail(driver, kMsgBadParameter, kRtNewCategory);

  // Made here and copied whole into the record cache, which then owns what
  // it points to.
  auto *r = static_cast<CategoryRec *>(std::calloc(1, sizeof(CategoryRec)));
  if (r == nullptr) return XpFail(driver, kMsgNoMemory, kRtNewCategory);
  // Usable only until the record cache has taken the record; after that the texts are the cache's
  // and must not be freed here.
  auto release = [&](WORD status) {
    zrdsxpFreeCategoryRec(r);
    return status;
  };
  r->kind = kind;
  r->node = index;
  r->category.dimensionId = dimensionId;
  // The two low bits of creation move to bits 4 and 5: 1 becomes 0x10 and 2 becomes 0x20.
  r->flags = (creation & 3u) << 4;
  if (kind == kCatMeasure) {
    r->category.status |= kStatusMeasure;
  } else {
    r->category.levelId = index;
    if (index == db->timeZrDim) r->category.status |= kStatusTime;
  }
  DimensionEntry *row = nullptr;
  if (zrdsxpGetDimensionRec(driver, dimensionId, &row) != kXpDone) return release(kXpFailed);
  if ((r->code = Copy(code)) == nullptr) return release(XpFail(driver, kMsgNoMemory, kRtNewCategory));
  DWORD bits = kStatusName;

  // Texts.
  if (kind == kCatMeasure) {
    // The measure's own label wins; otherwise one is made from its name.
    if (var->label != nullptr) r->label = Copy(var->label);
    else if (zrdsxpXpName2Label(driver, var->name, &r->label) != kXpDone) return release(kXpFailed);
    if (var->longDescription != nullptr) r->description = Copy(var->longDescription);
    char decimals[16];
    std::snprintf(decimals, sizeof decimals, "%u", var->decimals);
    // The decimals follow a '~': a measure without a format and with 2 decimals gets "#,##0~2".
    r->format = Copy(std::string(var->format != nullptr ? var->format : kDefaultFormat) + "~" + decimals);
    if (r->format == nullptr) return release(XpFail(driver, kMsgNoMemory, kRtNewCategory));
    bits |= kStatusFormat;
  } else {
    if (node->label != nullptr) r->label = Copy(node->label);
    else if (MakeLabel(driver, kind == kCatRoot ? node->name : value, kind == kCatRoot || (creation & kCreatePseudo) != 0,
                       &r->label) != kXpDone)
      return release(kXpFailed);
    if (node->longDescription != nullptr) r->description = Copy(node->longDescription);
  }
  if (r->label == nullptr) return release(XpFail(driver, kMsgNoMemory, kRtNewCategory));
  bits |= kStatusLabel;
  if (r->description != nullptr) bits |= kStatusDescription;
  r->category.status |= bits;
  // The dimension row gathers these bits by OR, so a bit set by one category stays when later ones
  // lack that text.
  row->dimension.status |= bits;
  if (kind == kCatMeasure && var->measureRow < static_cast<DWORD>(db->measures.count))
    (reinterpret_cast<ZRDS_MEASURE *>(db->measures.rows) + var->measureRow)->status |= bits;

  DWORD newId = *id;
  if (newId != 0) {
    // A given id in the category range pushes the counter up, so that ids made later do not meet
    // it: after a given id 5 above the last one, the next made is 6 above. Lower ids leave the
    // counter alone.
    if (newId >= kFirstCategoryId && newId > db->lastCategoryId) db->lastCategoryId = newId;
  } else {
    newId = ++db->lastCategoryId;
  }
  r->category.id = newId;
  if (Insert(driver, &db->categoryIds, "Category Id", r->code, static_cast<WORD>(code.size() + 1), &newId) != kXpDone)
    return release(kXpFailed);
  // The cache copies the record byte by byte, so the category id must be set before this point.
  if (Insert(driver, &db->categoryRecords, "Category Record", &newId, sizeof newId, r) != kXpDone) return release(kXpFailed);
  // Frees just the outer block. The cached copy holds the same text pointers, so
  // zrdsxpFreeCategoryRec here would destroy texts still in use.
  std::free(r);
  // The caller's id changes only after both inserts have succeeded.
  if (*id == 0) *id = newId;
  return kXpDone;
}

// The texts handed out are the cached record's own pointers, not copies, so the caller must not
// free them. They are cleared first, which leaves them empty after a failure.
WORD XpFindObjectTexts(XpDriver *driver, DWORD object, WORD routine, XpObjectTexts *texts) {
  *texts = XpObjectTexts{};
  DatabaseEntry *db = XpCurrentDatabase(driver);
  if (db == nullptr || !db->loaded) return XpModelNotLoaded(driver, routine);
  DWORD id = object;
  if (object >= kFirstDimensionId && object < kFirstMeasureId) {
    DimensionEntry *row = nullptr;
    if (zrdsxpGetDimensionRec(driver, object, &row) != kXpDone) return kXpFailed;
    // A dimension has no texts of its own here; those of its root category are given.
    id = row->dimension.rootCategoryId;
  }
  CategoryRec *r = nullptr;
  // The range check also catches a dimension whose root category id is still 0.
  if (id < kFirstMeasureId || zrdsxpGetXpCategory(driver, id, &r) != kXpDone) return kXpFailed;
  *texts = XpObjectTexts{r->code, r->label, r->description, r->format};
  return kXpDone;
}

}  // namespace xp
