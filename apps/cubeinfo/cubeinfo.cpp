// cubeinfo [options] [CUBE]: opens a cube through the data-server client the
// way a report session does (start the client, send the open request, read
// the open information) and prints its dimensions, levels, measures and the
// children of every root. CUBE defaults to the sample cube "sales". With
// --xquery it runs one cell request instead, with --cell-format it asks for
// the cell format of a cell.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vqcli.h"
#include "zrds32.h"

namespace {

// The start-up parameter block: type 6, version 1, no items.
const BYTE kStartBlock[] = {0, 0, 0, 9, 200, 6, 210, 1, 201};

// Asks for the length first, then fetches the text into a buffer of that size. A failure in either
// call gives an empty string, so callers print a blank name rather than stop.
std::string Text(WORD cube, DWORD id, WORD kind) {
  WORD length = 0;
  if (zrdsGetTextLength(cube, id, kind, &length) != 0) return {};
  // The extra byte starts as zero and lies past the length passed to zrdsGetText, so the string
  // built from buf.data() ends inside the buffer.
  std::vector<char> buf(size_t{length} + 1);
  if (zrdsGetText(cube, id, kind, buf.data(), length) != 0) return {};
  return std::string(buf.data());
}

// The cube's name, for messages.
const char *g_cubeName = nullptr;

// Returns VQ_EXIT_FAILURE by way of vq_cli_error, so a caller can return the result as its exit
// status. Cube 0 serves for failures before a cube is open.
int Failed(WORD cube, const char *what) {
  char text[512];
  zrdsExplain(cube, text, sizeof text);
  return vq_cli_error(g_cubeName, "%s failed (error %u): %s", what, zrdsGetError(cube), text);
}

// The first call passes no buffer and only counts; the second fills one of that size. No children
// and a failed call both give an empty list.
std::vector<DWORD> Children(WORD cube, DWORD id, BYTE rollup) {
  WORD count = 0;
  if (zrdsGetChildren(cube, id, nullptr, 0, rollup, &count) != 0 || count == 0) return {};
  std::vector<DWORD> ids(count);
  if (zrdsGetChildren(cube, id, ids.data(), count, rollup, &count) != 0) return {};
  // The count written by the second call decides how many ids are kept.
  ids.resize(count);
  return ids;
}

void PrintDimension(WORD cube, const ZRDS_DIMENSION &d, const ZRDS_OPEN_RESULT &r, WORD levelCount) {
  std::printf("  %-10s id %-4u %u categories, root \"%s\"%s\n", Text(cube, d.id, ZRDS_TEXT_NAME).c_str(), d.id,
              d.categoryCount, Text(cube, d.rootCategoryId, ZRDS_TEXT_NAME).c_str(),
              (d.status & ZRDS_STATUS_TIME) ? " (time)" : (d.status & ZRDS_STATUS_MEASURE) ? " (measures)" : "");
  std::string levels;
  // The levels of all dimensions stand in one array, so the whole array is scanned and those of
  // other dimensions are passed over.
  for (WORD i = 0; i < levelCount; ++i)
    if (r.levels[i].dimensionId == d.id) levels += (levels.empty() ? "" : ", ") + Text(cube, r.levels[i].id, 0);
  std::printf("    levels:   %s\n", levels.c_str());
  // Two passes over the root, rollup 1 printed as "children:" and rollup 0 as "other:". A pass
  // that finds nothing prints no line.
  for (BYTE rollup : {BYTE{1}, BYTE{0}}) {
    std::vector<DWORD> kids = Children(cube, d.rootCategoryId, rollup);
    if (kids.empty()) continue;
    std::string names;
    for (DWORD k : kids) names += (names.empty() ? "" : ", ") + Text(cube, k, ZRDS_TEXT_NAME);
    std::printf("    %s %s\n", rollup ? "children:" : "other:   ", names.c_str());
  }
}

const char kHelp[] =
    "usage: cubeinfo [--context ID,ID,...] [--xquery HEX] [--cell-format ID,ID,...] [CUBE]\n"
    "\n"
    "Shows a cube as the data-server client answers it: its dimensions with their\n"
    "levels and the children of each root, its measures and currencies.\n"
    "CUBE is a cube name on the cube search path or a path on it (default \"sales\",\n"
    "the sample cube).\n"
    "\n"
    "  -c, --context ID,...      the cell context: one category id per dimension in\n"
    "                            cube order, the measure for the measures dimension\n"
    "                            (default: every root and the first measure)\n"
    "  -x, --xquery HEX          runs a cell request given in hexadecimal (blanks\n"
    "                            ignored) and prints each cell's status, flags, kind,\n"
    "                            scale and value\n"
    "  -f, --cell-format ID,...  prints the category whose cell format the ids select\n"
    "  -h, --help                show this text\n"
    "      --version             show the version\n"
    "\n"
    "Example:\n"
    "  cubeinfo sales\n"
    "\n"
    "Exit status: 0 shown, 1 the cube cannot be opened or a request fails (the data\n"
    "server's error on standard error), 2 usage error.\n"
    "\n"
    "Environment:\n"
    VQ_CLI_CUBE_ENV_HELP VQ_CLI_HOME_HELP;

// "12,34": false on anything but decimal numbers that fit 32 bits.
bool ParseIds(const std::string &text, std::vector<DWORD> &ids) {
  // Ids are appended to the list, so "-c 1,2 -c 3" gives 1, 2, 3. For "12,34" the first comma is
  // at 2, the next item starts at 3, and i ends at 6, past the text.
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(',', i);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(i, end - i);
    // The digit test keeps out signs and blanks, which stoull would accept. Ten digits are enough
    // for 4294967295 and few enough that stoull cannot overflow and throw; 4294967296 gets through
    // here and is refused by the range test below.
    if (item.empty() || item.size() > 10 || item.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long long v = std::stoull(item);
    if (v > 0xFFFFFFFFull) return false;
    ids.push_back(static_cast<DWORD>(v));
    i = end + 1;
    // After "12," i equals the text size and the loop would end without seeing the empty last
    // item, so it is caught here.
    if (end + 1 == text.size()) return false;  // a trailing comma
  }
  return !ids.empty();
}

// Hexadecimal with blanks anywhere; false on any other character or an odd
// digit count.
bool ParseHex(const std::string &text, std::vector<BYTE> &out) {
  std::string digits;
  for (char c : text) {
    // The cast matters: isspace and isxdigit are undefined for a negative char, which a non-ASCII
    // byte can be.
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  // Blanks are gone by now, so pairs are formed across them: "0 11 C" becomes the bytes 01 and 1C.
  // An empty request is refused as well.
  if (digits.empty() || digits.size() % 2) return false;
  for (size_t i = 0; i < digits.size(); i += 2) out.push_back(static_cast<BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return true;
}

// The programs of a request: each ends with 1; bytes after the last 1 count
// as one more (which the data server then refuses).
DWORD CountPrograms(const std::vector<BYTE> &request) {
  DWORD count = 0;
  size_t i = 0;
  bool open = false;
  while (i < request.size()) {
    BYTE op = request[i];
    // Operand bytes are skipped along with their operation, so a 1 among them is not taken for a
    // program's end. In 28 1 0 0 0 1 the step from 0 is 5, which lands on the last 1 and gives one
    // program.
    i += 1 + (op == 28 || op == 37 ? 4 : op == 22 ? 14 : 0);
    // Tells whether the last operation read was something other than 1. An operand running past
    // the end stops the loop with this still set: 1 28 0 counts as 2.
    open = op != 1;
    if (op == 1) ++count;
  }
  return count + (open ? 1 : 0);
}

// The two flags are set when their lists parse, and either one makes main call RunCells instead of
// listing the cube. An empty context stands for the default one.
struct Options {
  std::string cube = "sales";
  std::vector<DWORD> context;
  std::vector<BYTE> request;
  bool xquery = false;
  std::vector<DWORD> formatIds;
  bool cellFormat = false;
};

// 0 to go on, -1 after --help or --version, else the exit status.
int ParseOptions(int argc, char **argv, Options &o) {
  // The long options return the letters of their short forms, so one case handles both. The zero
  // entry ends the table for getopt_long.
  static const struct option kLong[] = {{"context", required_argument, nullptr, 'c'},
                                        {"xquery", required_argument, nullptr, 'x'},
                                        {"cell-format", required_argument, nullptr, 'f'},
                                        VQ_CLI_STANDARD_OPTIONS,
                                        {nullptr, 0, nullptr, 0}};
  // Must be an int: it holds -1 at the end of the options and VQ_OPT_VERSION, which is 0x100.
  int c;
  while ((c = vq_cli_getopt(argc, argv, "c:x:f:h", kLong)) != -1) {
    // optarg is null for an option without a value, and a std::string must not be built from null.
    const std::string value = optarg ? optarg : "";
    switch (c) {
      case 'c':
        if (!ParseIds(value, o.context))
          return vq_cli_usage_error("--context: '%s' is not a list of category ids", value.c_str());
        break;
      case 'f':
        if (!(o.cellFormat = ParseIds(value, o.formatIds)))
          return vq_cli_usage_error("--cell-format: '%s' is not a list of category ids", value.c_str());
        break;
      case 'x':
        if (!(o.xquery = ParseHex(value, o.request)))
          return vq_cli_usage_error("--xquery: '%s' is not an even number of hexadecimal digits", value.c_str());
        break;
      default: {
        int status = vq_cli_common_option(c, argv, kHelp);
        // Help and version give 0, which to main would mean go on; -1 makes it stop with exit
        // status 0.
        return status == 0 ? -1 : status;
      }
    }
  }
  // getopt_long normally moves operands behind the options, so CUBE may come before or after them.
  // A second operand is an error.
  if (optind < argc) o.cube = argv[optind++];
  if (optind < argc) return vq_cli_usage_error("unexpected argument '%s'", argv[optind]);
  return 0;
}

// Every root, the measures dimension's entry being the first measure, then 0.
std::vector<DWORD> DefaultContext(const ZRDS_OPEN_RESULT &r, WORD dimensions, WORD measures) {
  std::vector<DWORD> ids;
  for (WORD i = 0; i < dimensions; ++i) {
    const ZRDS_DIMENSION &d = r.dimensions[i];
    // With no measures there is no first entry to read, so the measures dimension falls back to
    // its root.
    ids.push_back((d.status & ZRDS_STATUS_MEASURE) && measures ? r.measures[0].id : d.rootCategoryId);
  }
  return ids;
}

int RunCells(WORD cube, const Options &o, std::vector<DWORD> context) {
  // The terminating 0 is added here, for given and default contexts alike; context is passed by
  // value so that it can grow.
  context.push_back(0);
  if (o.xquery) {
    DWORD count = CountPrograms(o.request);
    // ParseHex refuses an empty request, so count is at least 1 here; the fallback to one element
    // would keep results.data() usable for a count of 0.
    std::vector<ZRDS_RESULT> results(count ? count : 1);
    if (zrdsXQuery(cube, context.data(), o.request.data(), static_cast<DWORD>(o.request.size()), count, 0,
                   results.data(), 0, 0) != 0)
      return Failed(cube, "cell request");
    for (DWORD i = 0; i < count; ++i) {
      const ZRDS_RESULT &r = results[i];
      // Kinds other than ZRDS_VALUE_INT32 are read as double. A 32-bit integer converts to double
      // exactly, so one format prints both; the scale is shown beside the value, not applied to
      // it.
      double value = r.valueType == ZRDS_VALUE_INT32 ? r.value.intValue : r.value.doubleValue;
      std::printf("cell %u: status %u, flags 0x%02X, kind %u, scale %u, value %.17g\n", i + 1, r.status, r.flags,
                  r.valueType, r.scale, value);
    }
  }
  if (o.cellFormat) {
    std::vector<DWORD> ids = o.formatIds;
    ids.push_back(0);
    // An id still 0 after a successful call is reported as no cell format.
    DWORD id = 0;
    if (zrdsGetCellFormatID(cube, context.data(), ids.data(), &id) != 0) return Failed(cube, "cell format");
    if (id)
      std::printf("cell format: category %u \"%s\"\n", id, Text(cube, id, ZRDS_TEXT_NAME).c_str());
    else
      std::printf("cell format: none\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  vq_cli_init("cubeinfo");
  Options options;
  if (int rc = ParseOptions(argc, argv, options)) return rc < 0 ? 0 : rc;
  const char *name = options.cube.c_str();
  // Points into options.cube, which lives until main ends, so Failed can use it throughout.
  g_cubeName = name;
  ZRDS_VERSION version{};
  // Checked before the client is started, so a library of another level is not used any further.
  if (zrdsGetVersionInfo(&version) != 0 || version.major != ZRDS_CLIENT_LEVEL) return Failed(0, "version check");
  DWORD client = zrdsInitialEx(0, kStartBlock);
  if (!client || zrdsSetOptions(client, 2) != 0) return Failed(0, "client start");

  KSTSTREAM request = nullptr, reply = nullptr;
  kstCreateStream(&request, 7, 1);
  kstWriteMark(request, 10);
  kstWriteString(request, name);
  // The request is closed once its mark and the cube name are written, before it is sent.
  kstCloseStream(request);
  WORD cube = zrdsOpenEx2(client, request, &reply);
  // Both streams are released before the cube is tested, so a refused open releases them too. The
  // reply may be left null.
  kstDestroyStream(request);
  if (reply) kstDestroyStream(reply);
  if (!cube) return Failed(0, "open");

  ZRDS_INFO info{};
  ZRDS_OPEN_RESULT result{};
  if (zrdsGetOpenInfo(cube, 0, &info, &result) != 0) return Failed(cube, "open information");
  const ZRDS_DATABASE_HEADER &h = info.header;
  if (options.xquery || options.cellFormat) {
    std::vector<DWORD> context = options.context;
    if (context.empty()) context = DefaultContext(result, h.dimensionCount, h.measureCount);
    // The status is kept until the result, the cube and the client are released, so a failed
    // request cleans up as well.
    int rc = RunCells(cube, options, context);
    zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_OPEN_RESULT, &result);
    zrdsClose(cube);
    zrdsFinal(client);
    return rc;
  }
  std::printf("Cube \"%s\" (%s)\n  %s\n", info.cubeTitle, info.databaseName, Text(cube, 1, ZRDS_TEXT_DESCRIPTION).c_str());
  std::printf("%u dimensions, %u levels, %u measures, %u categories, %u currencies\n", h.dimensionCount,
              h.levelCount, h.measureCount, h.categoryCount, result.currencyCount);
  std::printf("Dimensions:\n");
  for (WORD i = 0; i < h.dimensionCount; ++i) PrintDimension(cube, result.dimensions[i], result, h.levelCount);
  std::printf("Measures:\n");
  for (WORD i = 0; i < h.measureCount; ++i) {
    const ZRDS_MEASURE &m = result.measures[i];
    std::printf("  %-10s format %s%s\n", Text(cube, m.id, ZRDS_TEXT_NAME).c_str(),
                Text(cube, m.id, ZRDS_TEXT_FORMAT).c_str(), (m.status & ZRDS_STATUS_CALCULATED) ? " calculated" : "");
  }
  std::printf("Currencies:");
  for (WORD i = 0; i < result.currencyCount; ++i) std::printf(" %s", result.currencies[i].code);
  std::printf("\n");
  // Released after the last read of its arrays and before zrdsClose, since the call needs the cube
  // handle; the client goes last.
  zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_OPEN_RESULT, &result);
  zrdsClose(cube);
  zrdsFinal(client);
  return 0;
}
