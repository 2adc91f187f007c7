/*
 * Turns a category list over an open cube model into CREATE CUBE and INSERT INTO statements, packs
 * them into a connection string and opens an ADO connection with it, which makes the provider
 * write the local cube file. zrdsplExtractSubcubeEx leads the way: it finds the model, fixes the
 * path, lets Builder write the statements, takes the lock of the process and then the lock file,
 * and runs the extraction. Builder handles dimensions before measures and extends the column lists
 * side by side, so that their order agrees. Failures are reported through the driver's m_error and
 * a failure status.
 */
#include "ZrdsplExtract.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "ZrdsplConnect.h"
#include "ZrdsplDatabase.h"
#include "ZrdsplDriver.h"
#include "ZrdsplEntry.h"
#include "ZrdsplFrame.h"
#include "ZrdsplLog.h"
#include "ZrdsplSchema.h"
#include "ZrdsplSettings.h"
#include "ZrdsplStrings.h"

namespace {

using namespace vqole;

constexpr WORD kMaxHierarchies = 128;
constexpr WORD kMaxLevels = 128;
constexpr LONG kDimTypeMeasure = 2;
constexpr LONG kAggregatorCalculated = 127;
// Seconds an extraction waits for one of another process before it gives
// up with 1028; the setting ExtractLockWait changes it.
constexpr LONG kDefaultLockWait = 30;

std::string Bracketed(const std::string &name) {
  std::string out;
  zrdsplAppendBracketed(out, name.c_str());
  return out;
}

// A caption inside '...': its quotes doubled so that it cannot end the text.
std::string Quoted(const std::string &text) {
  // For example, Year's End becomes 'Year''s End'.
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The text starts with a blank because it is appended directly to the level name. The numbers
// share the bit of plain TIME: 20 is 16 + 4 and 516 is 512 + 4. An unlisted type adds no TYPE
// clause.
const char *LevelType(LONG type) {
  switch (type) {
    case 4: return " TYPE TIME";
    case 20: return " TYPE YEAR";
    case 68: return " TYPE QUARTER";
    case 132: return " TYPE MONTH";
    case 260: return " TYPE WEEK";
    case 516: return " TYPE DAY";
    case 772: return " TYPE HOUR";
    default: return "";
  }
}

// The blanks at both ends separate the clause from the measure name and from a FORMAT that may
// follow. An aggregator without a case of its own is summed.
const char *Function(LONG aggregator) {
  switch (aggregator) {
    case 2: return " FUNCTION COUNT ";
    case 3: return " FUNCTION MIN ";
    case 4: return " FUNCTION MAX ";
    case 5: return " FUNCTION AVG ";
    case 6: return " FUNCTION VARIANCE ";
    case 7: return " FUNCTION STANDARD DEVIATION ";
    default: return " FUNCTION SUM ";
  }
}

// A ',' in the second-last position becomes a blank (the list's last item).
void EndList(std::string &text) {
  // List items end in a comma and a line break, so the comma of the last item is second-last. This
  // must run before the closing bracket is appended; a text that ends otherwise stays as it is.
  if (text.size() >= 2 && text[text.size() - 2] == ',') text[text.size() - 2] = ' ';
}

// Serves for one Build call: the texts grow in the members and are moved out at the end, and the
// conditions are not reset.
class Builder {
 public:
  Builder(CZRDSPLDriver *driver, WORD connection, CZRDSPLDatabase *model, const ZRDS_ID *categories)
      : driver_(driver), connection_(connection), model_(model), d_(driver->Depth()) {
    // The list ends at the first 0. A null list counts as empty and fails later, at the first
    // dimension that needs a category or at the measure count.
    for (const ZRDS_ID *p = categories; p && *p; ++p) list_.push_back(*p);
  }

  // Writes to out only after everything has succeeded, so a failed build leaves the caller's
  // structure untouched.
  WORD Build(ZRDSPL_EXTRACT_STATEMENTS *out) {
    const std::string cube = Bracketed(model_->m_strCube);
    create_ = "CREATE CUBE " + cube + " (\n";
    insert_ = "INSERT INTO " + cube + "(\n";
    select_ = " OPTIONS ATTEMPT_ANALYSIS \nSELECT \n";
    for (const auto &[id, dim] : model_->m_pMapDimId) {
      // Measures are handled in the second pass, and virtual dimensions are left out. Any other
      // dimension must be named by a category, or the build fails.
      if (dim->DIMENSION_TYPE == kDimTypeMeasure || dim->IS_VIRTUAL) continue;
      if (Dimension(id, *dim) != 0) return 3;
    }
    int measures = 0;
    // Walks the whole list again, so an ID that the model does not know fails even if it is no
    // measure.
    for (ZRDS_ID id : list_) {
      CZRDSPLObject *object = Object(id);
      if (!object) return 3;
      zrdsplLogTabs(d_, ZRDSPL_LOG_STARTUP, "\t%s\n", object->m_strUniqueName.c_str());
      // Only a category with status bit 0x2 that is not a dimension object counts as a measure;
      // the others were used by the dimension pass.
      if (!(object->m_rec.status & 0x2) || object->m_nKind == ZRDSPL_KIND_DIMENSION) continue;
      ++measures;
      const DWORD dimensionId = object->m_rec.dimensionId;  // the record is packed
      auto dim = model_->m_pMapDimId.find(dimensionId);
      if (dim == model_->m_pMapDimId.end()) {
        zrdsplLogLine(d_, ZRDSPL_LOG_ALWAYS, "*E* Dimension #%.5d is not in the cache", static_cast<int>(dimensionId));
        return Fail(ZRDSPL_MSG_NOT_IN_CACHE);
      }
      auto measure = model_->m_pMapMeasureId.find(id);
      if (measure == model_->m_pMapMeasureId.end()) {
        zrdsplLogLine(d_, ZRDSPL_LOG_ALWAYS, "*E* Measure #%.5d is not in the cache", static_cast<int>(id));
        return Fail(ZRDSPL_MSG_NOT_IN_CACHE);
      }
      const CZRDSPLMeasure &m = *measure->second;
      if (m.MEASURE_AGGREGATOR == kAggregatorCalculated) {
        zrdsplLogLine(d_, ZRDSPL_LOG_ALWAYS,
                      "*E* Halvorn ODBO driver does not support a PTS cube extraction for calculated measures\n");
        // The number is set before the text is extended, so that the expression is added to this
        // error's message. Fail's return value is not needed here, as the 3 follows below.
        Fail(ZRDSPL_MSG_CALCULATED_MEASURE);
        driver_->m_error.SetText(driver_->m_error.GetText() + "\nExpression:\n" + m.EXPRESSION);
        return 3;
      }
      // FORMAT is read in the provider's notation: the source's FORMAT_STRING,
      // never the driver's own code ("#,##0~2" would put "~2" after every
      // value). Without one the provider keeps the measure's format as it is.
      create_ += "\tMEASURE " + Bracketed(m.MEASURE_NAME) + Function(m.MEASURE_AGGREGATOR);
      if (!m.m_strFormatString.empty()) create_ += "FORMAT " + Quoted(m.m_strFormatString);
      create_ += ",\n";
      // The target list takes the unique name as it stands, while the source column is built from
      // cube, dimension and measure, such as [Sales].[Measures:Amount]. INSERT INTO pairs the two
      // lists by position, so both must be extended together.
      insert_ += m.MEASURE_UNIQUE_NAME + ",\n";
      select_ += "\t" + cube + "." + Bracketed(dim->second->DIMENSION_NAME + ":" + m.MEASURE_NAME) + ",\n";
    }
    if (measures == 0) {
      Fail(ZRDSPL_MSG_NO_MEASURES);
      zrdsplTakeErrorInfo(driver_);
      return 3;
    }
    // The last commas must go before the closing brackets and the FROM clause are added below.
    EndList(create_);
    EndList(insert_);
    EndList(select_);
    create_ += ")\n";
    insert_ += ")\n" + select_ + " FROM " + cube;
    // Without a chosen member there is no condition, and the statement takes the whole cube.
    if (!conditions_.empty()) insert_ += "\n WHERE " + conditions_;
    out->createCube = std::move(create_);
    out->insertInto = std::move(insert_);
    out->measures = measures;
    return 0;
  }

 private:
  // Returns 3 so that a caller can set the error and leave in one statement.
  WORD Fail(WORD number) {
    driver_->m_error.SetError(number);
    return 3;
  }

  // An entry that holds a null pointer counts as missing too. The error is already set when null
  // comes back, so callers just return 3.
  CZRDSPLObject *Object(ZRDS_ID id) {
    auto it = model_->m_pMapCatId.find(id);
    if (it != model_->m_pMapCatId.end() && it->second) return it->second.get();
    zrdsplLogLine(d_, ZRDSPL_LOG_ALWAYS, "*E* Category #%.5d is not in the cache", static_cast<int>(id));
    Fail(ZRDSPL_MSG_NOT_IN_CACHE);
    return nullptr;
  }

  WORD Dimension(DWORD dimensionId, const CZRDSPLDimension &dim) {
    CZRDSPLObject *chosen = nullptr;
    ZRDS_ID chosenId = 0;
    // The first category of the dimension in list order decides; later ones of the same dimension
    // have no effect on its levels or conditions.
    for (ZRDS_ID id : list_) {
      CZRDSPLObject *object = Object(id);
      if (!object) return 3;
      if (object->m_rec.dimensionId == dimensionId) {
        chosen = object;
        chosenId = id;
        break;
      }
    }
    if (!chosen) {
      zrdsplLogLine(d_, ZRDSPL_LOG_ALWAYS, "*E* Failed to find dimension #%.5d in the cache",
                    static_cast<int>(dimensionId));
      Fail(ZRDSPL_MSG_NOT_IN_CACHE);
      // Replaces the general message with one that names the dimension the caller left out.
      driver_->m_error.SetText("OLE DB for OLAP - The categories name none of the dimension [" +
                               dim.DIMENSION_NAME + "].\nA local cube takes one category of every dimension.");
      return 3;
    }
    create_ += "\tDIMENSION " + Bracketed(dim.DIMENSION_NAME) + ",\n";
    CZRDSPLDatabase::HierarchyList hierarchies;
    WORD count = 0;
    if (model_->m_GetHierarchyList(dimensionId, kMaxHierarchies, &count, &hierarchies) != 0) {
      zrdsplLogTabs(d_, ZRDSPL_LOG_ALWAYS, "\t*E* Failed to retrieve a hierarchy list for dimension #%d\n",
                    static_cast<int>(dimensionId));
      return 3;
    }
    // The hierarchy name is written only when the dimension has more than one. The CREATE, INSERT
    // and SELECT texts all follow this one flag, so that they name the same columns.
    const bool several = hierarchies.size() > 1;
    for (const auto &h : hierarchies) {
      ZRDS_ID own = 0;
      if (zrdsplGetCategoryHierarchyId(driver_, connection_, chosenId, &own) != ZRDS_OK) {
        zrdsplLogLine(d_, ZRDSPL_LOG_ALWAYS, "*E* Hierarchy ID for category #%.5d is not in the cache",
                      static_cast<int>(chosenId));
        return Fail(ZRDSPL_MSG_NOT_IN_CACHE);
      }
      // A root takes every hierarchy, any other category only its own.
      if (h->m_nHierarchyId != own && chosen->m_nLevelNumber != 0) continue;
      // The array has room for kMaxLevels IDs. That limit is passed to the call, and the loop
      // below checks it again.
      ZRDS_ID levels[kMaxLevels] = {};
      uint16_t n = 0;
      ZRDS_ID hierarchy = h->m_nHierarchyId;
      if (zrdsplGetChildLevels(driver_, connection_, &hierarchy, 1, levels, kMaxLevels, &n) != ZRDS_OK) {
        zrdsplLogLine(d_, ZRDSPL_LOG_ALWAYS, "*E* No levels found for the hierarchy #%.5d\n",
                      static_cast<int>(hierarchy));
        return Fail(ZRDSPL_MSG_NO_LEVELS);
      }
      if (several) create_ += "\tHIERARCHY " + Bracketed(h->HIERARCHY_NAME) + ",\n";
      // For dimension Time with hierarchy Fiscal among several this gives "Time.Fiscal:", with a
      // single hierarchy just "Time:".
      const std::string levelPrefix = dim.DIMENSION_NAME + (several ? "." + h->HIERARCHY_NAME : std::string()) + ":";
      for (uint16_t i = 0; i < n && i < kMaxLevels; ++i) {
        auto found = model_->m_pMapLevelId.find(levels[i]);
        if (found == model_->m_pMapLevelId.end()) {
          zrdsplLogLine(d_, ZRDSPL_LOG_ALWAYS, "*E* Level #%.5d is not in the cache", static_cast<int>(levels[i]));
          return Fail(ZRDSPL_MSG_NOT_IN_CACHE);
        }
        const CZRDSPLLevel &level = *found->second;
        // Levels above the chosen category are dropped. For a category at level 2 of a hierarchy
        // with levels 0 to 4, levels 2, 3 and 4 are written.
        if (level.LEVEL_NUMBER < chosen->m_nLevelNumber) continue;
        // A member also limits the rows, by its caption at its own level, as in [Time:Year] =
        // '1998'. A category of another kind sets only the top level and adds no condition.
        if (level.LEVEL_NUMBER == chosen->m_nLevelNumber && chosen->m_nKind == ZRDSPL_KIND_MEMBER) {
          if (!conditions_.empty()) conditions_ += "\n AND ";
          conditions_ += Bracketed(levelPrefix + level.LEVEL_NAME) + " = " + Quoted(chosen->m_strCaption) + " ";
        }
        // Reached for the first level only if the check above kept it, so a category further down
        // brings no ALL level. The ALL level goes into CREATE CUBE alone, since no source column
        // fills it.
        if (i == 0 && !h->ALL_MEMBER.empty())
          create_ += "\t\tLEVEL " + Bracketed("All " + dim.DIMENSION_NAME) + " TYPE ALL,\n";
        create_ += "\t\tLEVEL " + Bracketed(level.LEVEL_NAME) + LevelType(level.LEVEL_TYPE) + ",\n";
        // The two lists spell the same level differently: [Time].[Fiscal].[Year] as the target,
        // [Sales].[Time.Fiscal:Year] as the source. A change to one needs its counterpart in the
        // other to keep the positions equal.
        insert_ += Bracketed(dim.DIMENSION_NAME) + (several ? "." + Bracketed(h->HIERARCHY_NAME) : std::string()) +
                   "." + Bracketed(level.LEVEL_NAME) + ",\n";
        select_ += "\t" + Bracketed(model_->m_strCube) + "." + Bracketed(levelPrefix + level.LEVEL_NAME) + ",\n";
      }
    }
    return 0;
  }

  CZRDSPLDriver *driver_;
  WORD connection_;
  CZRDSPLDatabase *model_;
  int d_;
  std::vector<ZRDS_ID> list_;
  std::string create_, insert_, select_, conditions_;
};

// The lock of the process: testing and taking it are one step, and a
// second extraction finds it held even on the thread that holds it.
std::atomic<bool> g_processLock{false};

// Holds the process lock for one scope. A caller that was refused does not release it, because
// held_ stays false.
class ProcessLock {
 public:
  // exchange returns the earlier value: false means the lock was free and is now held here, true
  // means another extraction has it. Call it once per object, since a second call would set held_
  // to false and the lock would never be released.
  bool TryLock() { return held_ = !g_processLock.exchange(true); }
  ~ProcessLock() {
    if (held_) g_processLock.store(false);
  }

 private:
  bool held_ = false;
};

// The lock across processes: a lock file of the user's in the temporary
// folder, waited for within a bound.
class CrossProcessLock {
 public:
  // Returns false when the lock file cannot be opened as well as when the time runs out.
  bool Take(LONG seconds) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    // The user ID in the name gives each user a lock file of their own, as mode 0600 keeps others
    // from opening it.
    std::string path = (folder / ("ZRDSPL Mutex." + std::to_string(getuid()))).string();
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and with it the
    // lock. O_NOFOLLOW makes the open fail if the path is a symbolic link. The file stays in the
    // folder afterwards; only its lock matters.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      // Tried before the clock is looked at, so a wait of 0 seconds still makes one attempt. After
      // that it polls every 20 ms, about 1500 times in 30 seconds.
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~CrossProcessLock() {
    if (fd_ >= 0) close(fd_);  // closing the file releases its lock
  }

 private:
  int fd_ = -1;
};

}  // namespace

WORD zrdsplBuildExtractStatements(CZRDSPLDriver *driver, WORD connection, CZRDSPLDatabase *model,
                                  const ZRDS_ID *categories, ZRDSPL_EXTRACT_STATEMENTS *out) {
  // Must come before Builder, whose constructor already reads the driver. The categories may be
  // null.
  if (!driver || !model || !out) return 3;
  return Builder(driver, connection, model, categories).Build(out);
}

std::string zrdsplLocalCubePath(const std::string &path) {
  // Finds where the file name starts, so that a dot in a folder name is not taken for an
  // extension: in "/tmp/a.b/cube" the name starts at 9 and the last dot is at 6, so the path is
  // returned unchanged.
  size_t name = path.find_last_of("/\\:");
  name = name == std::string::npos ? 0 : name + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < name) return path;
  std::string ext = path.substr(dot);
  // Setting bit 0x20 turns capital ASCII letters into small ones. "sales.Cub" is kept, "sales.txt"
  // becomes "sales.CUB".
  if (ext.size() == 4 && (ext[1] | 0x20) == 'c' && (ext[2] | 0x20) == 'u' && (ext[3] | 0x20) == 'b') return path;
  return path.substr(0, dot) + ".CUB";
}

// For example, a;b"c becomes "a;b""c".
std::string zrdsplConnectionValue(const std::string &value) {
  if (value.find_first_of(";\"") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string zrdsplExtractConnectionString(const std::string &provider, const std::string &file,
                                          const ZRDSPL_EXTRACT_STATEMENTS &statements, const std::string &server,
                                          const std::string &catalog) {
  // The source string is itself a value of the outer one and is quoted a second time there. A
  // server named a;b is "a;b" in here and ""a;b"" in the final string.
  std::string source = "PROVIDER=" + zrdsplConnectionValue(provider) + ";DATA SOURCE=" + zrdsplConnectionValue(server) +
                       ";INITIAL CATALOG=" + zrdsplConnectionValue(catalog) + ";";
  return "PROVIDER=" + zrdsplConnectionValue(provider) + ";LOCATION=" + zrdsplConnectionValue(file) +
         ";CREATECUBE=" + zrdsplConnectionValue(statements.createCube) +
         ";INSERTINTO=" + zrdsplConnectionValue(statements.insertInto) + ";SOURCE_DSN=" + zrdsplConnectionValue(source);
}

CZRDSPLCubeExtract::~CZRDSPLCubeExtract() { m_pConnection.Reset(); }

HRESULT CZRDSPLCubeExtract::Run() {
  std::u16string wide = zrdsplAnsiToWide(m_strConnection.c_str());
  BSTR text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!text) return m_hr = E_OUTOFMEMORY;
  BSTR none = SysAllocString(u"");
  m_hr = CoCreateInstance(CLSID_ADO_CONNECTION, nullptr, CLSCTX_INPROC_SERVER, IID__Connection,
                          m_pConnection.PutVoid());
  if (SUCCEEDED(m_hr)) {
    // Opening does all the work, so no command is run. Close follows only a successful open, and
    // its result replaces the one of the open.
    m_hr = m_pConnection->Open(text, none, none, -1);
    if (SUCCEEDED(m_hr)) m_hr = m_pConnection->Close();
  }
  SysFreeString(text);
  // SysFreeString accepts null, so this string needs no check after its allocation.
  SysFreeString(none);
  return m_hr;
}

ZRDS_STATUS zrdsplExtractSubcubeEx(ZRDS_HDRV handle, uint16_t connection, const ZRDS_ID *categories, const char *path,
                                   uint32_t) {
  CZRDSPLEntryFrame frame(handle, ZRDSPL_ROW_EXTRACT_SUBCUBE_EX);
  CZRDSPLDriver *driver = frame.driver;
  if (!driver) return ZRDS_FAILED;
  const int d = driver->Depth();
  // The list has no fixed length, so the line is put together by hand instead of through Enter,
  // and only when the log wants it.
  if (zrdsplLogWants(ZRDSPL_LOG_STARTUP)) {
    std::string line = "==== zrdsplExtractSubcubeEx c" + std::to_string(connection) + " ";
    for (const ZRDS_ID *p = categories; p && *p; ++p) line += "#" + std::to_string(*p) + " ";
    zrdsplLogLine(d, ZRDSPL_LOG_STARTUP, "%s'%s'", line.c_str(), path ? path : "");
  }
  // Declared outside the try block but taken further down. It therefore outlives the lock file
  // object, and the lock between processes is released before this one.
  ProcessLock held;
  // Only logs and returns the status; the error has to be set before it is called.
  auto fail = [&] {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* Failure in zrdsplExtractSubcubeEx");
    return ZRDS_STATUS{ZRDS_FAILED};
  };
  try {
    CZRDSPLDatabase *model = zrdsplModelOf(driver, connection);
    if (!model) {
      driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
      return fail();
    }
    if (!path || !*path) {
      driver->m_error.SetError(ZRDSPL_MSG_CUB_EXTENSION);
      return fail();
    }
    std::string file = zrdsplLocalCubePath(path);
    ZRDSPL_EXTRACT_STATEMENTS statements;
    // The builder has dealt with the driver's error by now, so nothing is set here.
    if (zrdsplBuildExtractStatements(driver, connection, model, categories, &statements) != 0) return fail();
    const std::string rule(60, '=');
    zrdsplLogTabs(d, ZRDSPL_LOG_STARTUP, "\t*I* Create Cube Expression:\n%s\n%s%s\n", rule.c_str(),
                  statements.createCube.c_str(), rule.c_str());
    zrdsplLogTabs(d, ZRDSPL_LOG_STARTUP, "\t*I* Insert Into Expression:\n%s\n%s\n%s\n", rule.c_str(),
                  statements.insertInto.c_str(), rule.c_str());
    // Does not wait: while another extraction runs in this process, the call is refused at once.
    if (!held.TryLock()) {
      driver->m_error.SetError(ZRDSPL_MSG_FILE_LOCKED);
      return fail();
    }
    char wait[32] = {};
    zrdsplGetIniValue(model->m_strDbmsName.c_str(), "ExtractLockWait", wait, sizeof wait);
    // An empty setting means the default of 30 seconds. A negative number becomes 0 below, which
    // leaves a single attempt.
    LONG seconds = wait[0] ? zrdsplIniNumber(wait) : kDefaultLockWait;
    CrossProcessLock across;
    if (!across.Take(seconds < 0 ? 0 : seconds)) {
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "*E* Another process kept the extraction lock for %d seconds",
                    static_cast<int>(seconds));
      driver->m_error.SetError(ZRDSPL_MSG_FILE_LOCKED);
      return fail();
    }
    auto extract = std::make_unique<CZRDSPLCubeExtract>(model, driver);
    extract->m_strFilePath = file;
    extract->m_strProvider = model->m_strProvider;
    extract->m_strServer = model->m_strServer;
    extract->m_strCatalog = model->m_strCatalog;
    // Copied and not moved, because the connection string below is still built from the
    // statements.
    extract->m_strCreateCube = statements.createCube;
    extract->m_strInsertInto = statements.insertInto;
    extract->m_strConnection = zrdsplExtractConnectionString(extract->m_strProvider, file, statements,
                                                             extract->m_strServer, extract->m_strCatalog);
    HRESULT hr = extract->Run();
    if (FAILED(hr)) {
      driver->m_error.SetError(hr == E_OUTOFMEMORY ? ZRDSPL_MSG_OUT_OF_MEMORY : ZRDSPL_MSG_INTERNAL);
      zrdsplTakeErrorInfo(driver);
      return fail();
    }
    // A success code other than S_OK, such as S_FALSE, also ends as a failure.
    return hr == S_OK ? ZRDS_OK : fail();
  } catch (const std::bad_alloc &) {
    // bad_alloc derives from std::exception, so its handler has to stand first to report the
    // out-of-memory number.
    driver->m_error.SetError(ZRDSPL_MSG_OUT_OF_MEMORY);
    return fail();
  } catch (const std::exception &) {
    zrdsplTakeErrorInfo(driver);
    return fail();
  }
}
