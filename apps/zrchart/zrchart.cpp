// zrchart: a report's charts drawn into images through the report charts'
// drawing road.
//
// zrchart --sample TYPE [--size WxH] OUT.bmp draws the sample chart of a
// type (named as its report element) without a document.
// zrchart [--cube NAME] [--size WxH] REPORT.zrx OUTDIR loads the report from
// its cube and draws every chart frame in report order: OUTDIR/NN-Type.bmp
// for a single chart, OUTDIR/NN-Type-K.bmp for each tile of a compound one.
//
// Each image gives one line: its number, what the engine was given, the data
// range, the scale read back, the frame and the image. A report fails with
// the converter's statuses: 2 no report named, 3 no output folder named, 6
// failed (with a line on standard error), 7 a logon is needed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ChartEngine.h"
#include "Exception.h"
#include "GraphFrame.h"
#include "ImageDC.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "MainView.h"
#include "PageFrames.h"
#include "ParamBlock.h"
#include "ReportLoad.h"
#include "Section.h"
#include "VZBase.h"
#include "ZRDSClient.h"
#include "ZRServerAPI.h"
#include "vqcli.h"

namespace {

constexpr char kHelp[] =
    "usage: zrchart --sample TYPE [--size WxH] OUT.bmp\n"
    "       zrchart [--cube NAME] [--size WxH] REPORT.zrx OUTDIR\n"
    "\n"
    "Draws the sample chart of TYPE (Pie, 3DBar, SimpleBar, Clustered, Stacked,\n"
    "SimpleLine, MultiLine, Correlation, Scatter) into a BMP file, 640x480 unless\n"
    "--size says otherwise; or every chart of a report, from its cube, into OUTDIR:\n"
    "one NN-Type.bmp per chart frame at the frame's size, one NN-Type-K.bmp per tile\n"
    "of a compound chart. Each image gives one line: its number, type, rows and\n"
    "columns, data range, scale, frame and file.\n"
    "\n"
    "  -s, --sample TYPE  draws the sample chart of TYPE without a report\n"
    "  -c, --cube NAME    draws the report from cube NAME instead of its own\n"
    "      --size WxH     the image size in pixels (1x1 to 8192x8192)\n"
    "  -h, --help         show this text\n"
    "      --version      show the version\n"
    "\n"
    "Examples:\n"
    "  zrchart --sample Clustered /tmp/clustered.bmp\n"
    "  zrchart DATA/reports/sales-charts.zrx /tmp/charts\n"
    "  (DATA is data/ in the program directory, see VQ_HOME below)\n"
    "\n"
    "Exit status: 0 drawn, 1 nothing drawn (a report without charts) or an image\n"
    "not written (the other charts are drawn), 2 usage error or no report named,\n"
    "3 no output folder named, 6 the report failed (the reason on standard error),\n"
    "7 a logon is needed.\n"
    "\n"
    "Environment:\n"
    VQ_CLI_CUBE_ENV_HELP VQ_CLI_HOME_HELP;
// Nothing drawn: a report without charts, an image not written.
constexpr int kNothingDrawn = 1;
// The converter's statuses.
constexpr int kNoReport = 2;
constexpr int kNoFolder = 3;
constexpr int kFailed = 6;
constexpr int kLogonNeeded = 7;
// Both summaries, both value axes formatted, the tile begins and ends here,
// subtitle and axis lines shown, following the document's row.
constexpr unsigned kDrawOptions = 0x47BF;
// The sample chart's data: ten rows and ten columns.
constexpr int kSampleRows = 10;
constexpr int kSampleCols = 10;
// The engine's sizes are 16-bit; an image side stays well inside them.
constexpr long kMaxSide = 8192;
// The engine's frame rectangle.
constexpr INT16 kFrameAttribute = 492;

struct Arguments {
  int nType = 0;
  const char *pszType = nullptr;
  const char *pszCube = nullptr;
  int nWidth = 640;
  int nHeight = 480;
  bool bSize = false;
  std::vector<const char *> operands;
};

int ChartTypeOf(const char *name) {
  for (int type = CHART_PIE; type <= CHART_SCATTER; ++type)
    if (std::strcmp(GetChartElementName(type), name) == 0) return type;
  return 0;
}

bool ReadSide(const char *text, const char *end, int &side) {
  if (text == end || *text < '0' || *text > '9') return false;
  errno = 0;
  char *stop = nullptr;
  const long value = std::strtol(text, &stop, 10);
  if (errno || stop != end || value < 1 || value > kMaxSide) return false;
  side = int(value);
  return true;
}

bool ReadSize(const char *text, int &width, int &height) {
  const char *x = std::strchr(text, 'x');
  return x && ReadSide(text, x, width) && ReadSide(x + 1, x + std::strlen(x), height);
}

// 0 to go on, -1 after --help or --version, else the exit status.
int Parse(int argc, char **argv, Arguments &args) {
  static const struct option kLong[] = {{"sample", required_argument, nullptr, 's'},
                                        {"cube", required_argument, nullptr, 'c'},
                                        {"size", required_argument, nullptr, 'S'},
                                        VQ_CLI_STANDARD_OPTIONS,
                                        {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = vq_cli_getopt(argc, argv, "s:c:h", kLong)) != -1) {
    switch (c) {
      case 's':
        if (args.pszType) return vq_cli_usage_error("--sample given twice");
        args.pszType = optarg;
        args.nType = ChartTypeOf(optarg);
        if (!args.nType) return vq_cli_usage_error("unknown chart type '%s'", optarg);
        break;
      case 'c':
        if (args.pszCube) return vq_cli_usage_error("--cube given twice");
        args.pszCube = optarg;
        break;
      case 'S':
        if (!ReadSize(optarg, args.nWidth, args.nHeight))
          return vq_cli_usage_error("bad size '%s' (1x1 to %ldx%ld)", optarg, kMaxSide, kMaxSide);
        args.bSize = true;
        break;
      default: {
        int status = vq_cli_common_option(c, argv, kHelp);
        return status == 0 ? -1 : status;
      }
    }
  }
  for (int i = optind; i < argc; ++i) {
    if (args.operands.size() == 2) return vq_cli_usage_error("unexpected argument '%s'", argv[i]);
    args.operands.push_back(argv[i]);
  }
  // The sample draws without a report: one output file and no cube.
  if (args.pszType) {
    if (args.pszCube) return vq_cli_usage_error("--sample draws without a cube");
    if (args.operands.size() != 1) return vq_cli_usage_error("--sample takes one output file");
  }
  return 0;
}

// Doubles as the line gives them.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string Range(double low, double high) { return Number(low) + ".." + Number(high); }

// The line of one image: N, the type, the engine's counts, the data range,
// the scale when it was read back, the engine's frame and the image.
// The image as the line names it: its path and size, or "none".
std::string ImageText(const CImageDC &dc) {
  if (!dc.IsWritten()) return "none";
  return dc.GetPath() + " " + std::to_string(dc.GetImageWidth()) + "x" + std::to_string(dc.GetImageHeight());
}

// The line's parts: what the chart holds when its image is taken (N, the
// type, the engine's counts, the data range), the scale when it was read
// back, and the engine's frame and the image.
std::string DescribeData(const std::string &number, const char *pszType, CVZBase &chart) {
  const GraphDataInfo &info = chart.GetDataInfo();
  std::string text = number + " " + pszType + " rows=" + std::to_string(info.nRows) +
                     " cols=" + std::to_string(info.nColumns) +
                     " range=" + Range(chart.GetDataMin(0), chart.GetDataMax(0));
  if (chart.IsXYChart()) text += " range2=" + Range(chart.GetDataMin(1), chart.GetDataMax(1));
  return text;
}

std::string DescribeScale(CVZBase &chart, bool bScaleRead) {
  double low = 0.0, high = 0.0;
  chart.GetScaleBounds(0, low, high);
  return " scale=" + (bScaleRead ? Range(low, high) : std::string("none"));
}

std::string DescribeOutput(CVZBase &chart, const CImageDC &dc) {
  INT16 frame[4] = {};
  ChartEngine::GetAttrSL(chart.GetGraph(), kFrameAttribute, frame);
  return " frame=" + std::to_string(frame[0]) + "," + std::to_string(frame[1]) + "," + std::to_string(frame[2]) +
         "," + std::to_string(frame[3]) + " image=" + ImageText(dc);
}

std::string DescribeImage(const std::string &number, const char *pszType, CVZBase &chart, bool bScaleRead,
                          const CImageDC &dc) {
  return DescribeData(number, pszType, chart) + DescribeScale(chart, bScaleRead) + DescribeOutput(chart, dc);
}

int Draw(const Arguments &args) {
  const char *pszOut = args.operands.front();
  // The application's set-up gives the message texts and the template path;
  // a data-server client of another version does not matter without a
  // document.
  GetMainApp().InitConversion();
  SetConversionInProgress(0);
  std::unique_ptr<CVZBase> chart(CreateChart(args.nType, nullptr, kSampleRows, kSampleCols, 1, 1, 0));
  if (!chart || !chart->GetGraph()) return vq_cli_error(pszOut, "the %s chart could not be made", args.pszType);
  double scaleLow = 0.0, scaleHigh = 0.0;
  chart->GetScaleBounds(0, scaleLow, scaleHigh);
  CImageDC dc(pszOut);
  CellPos pos;
  chart->Render(&dc, 0, 0, args.nWidth, args.nHeight, &pos, kDrawOptions);

  double low = 0.0, high = 0.0;
  chart->GetScaleBounds(0, low, high);
  // Nothing exported and nothing read back: the scale is not shown.
  const bool bScaleRead = dc.IsWritten() || low != scaleLow || high != scaleHigh;
  std::printf("%s\n", DescribeImage("1", args.pszType, *chart, bScaleRead, dc).c_str());

  // A drawing that should have given an image and did not is a failure.
  if (!dc.IsWritten()) return vq_cli_error(pszOut, "no image written: %s", dc.GetWriteFailure().c_str());
  return 0;
}

// ---- a report's charts ----

// A drawing failure of the report road; its text goes to standard error.
struct DrawFailure {
  std::string text;
  std::string file;  // the file it concerns; empty: the report
};

// Hands each bitmap the chart section exports to an image file of its own,
// named after the tile's number, and reports it.
class CTileImagesDC : public CvDC {
public:
  CTileImagesDC(std::string stem, std::function<void(const CImageDC &)> onImage)
      : m_stem(std::move(stem)), m_onImage(std::move(onImage)) {}

  BOOL TakeBitmap(const void *pData, DWORD nSize, int nWidth, int nHeight) override {
    CImageDC tile(m_stem + "-" + std::to_string(++m_nTiles) + ".bmp");
    const BOOL bTaken = tile.TakeBitmap(pData, nSize, nWidth, nHeight);
    m_onImage(tile);
    return bTaken;
  }

private:
  std::string m_stem;
  std::function<void(const CImageDC &)> m_onImage;
  int m_nTiles = 0;
};

// What a report's drawing gave so far: the images written and their lines,
// and whether an image was not written (the other charts are drawn on).
struct Drawn {
  std::vector<std::string> images;
  std::vector<std::string> lines;
  bool bNotWritten = false;

  // An image the chart gave and its file did not take: said at once.
  void NotWritten(const CImageDC &dc) {
    vq_cli_error(dc.GetPath().c_str(), "no image written: %s", dc.GetWriteFailure().c_str());
    bNotWritten = true;
  }
};

std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// The frame's rectangle in the layout mode in force: 640 x 480 when it is
// empty, the asked size from its corner with --size. A frame larger than
// --size takes is refused (its image would take gigabytes); `file` is the
// image it would give.
CRect DrawingRect(const CFrame &frame, const Arguments &args, const std::string &file) {
  CRect rect = frame.GetRect(CFrame::kCurrentMode);
  if (rect.IsRectEmpty()) rect = CRect(0, 0, 640, 480);
  if (args.bSize) return CRect(rect.left, rect.top, AddLong(rect.left, args.nWidth), AddLong(rect.top, args.nHeight));
  if (rect.Width() > kMaxSide || rect.Height() > kMaxSide) {
    char text[128];
    std::snprintf(text, sizeof text, "the chart frame is %ldx%ld pixels, larger than %ldx%ld (--size draws it smaller)",
                  long(rect.Width()), long(rect.Height()), kMaxSide, kMaxSide);
    throw DrawFailure{text, file};
  }
  return rect;
}

// A single chart at the frame's rectangle of the layout mode in force.
void DrawSingleChart(CDataScrollFrame &frame, CVZBase &chart, const Arguments &args, const std::string &number,
                     const std::string &stem, Drawn &drawn) {
  const CRect rect = DrawingRect(frame, args, stem + ".bmp");
  const char *pszType = GetChartElementName(chart.GetChartType());
  double scaleLow = 0.0, scaleHigh = 0.0;
  chart.GetScaleBounds(0, scaleLow, scaleHigh);
  CImageDC dc(stem + ".bmp");
  ApplyDisplayPattern(frame);
  CellPos pos;
  chart.Render(&dc, rect.left, rect.top, rect.right, rect.bottom, &pos, kDrawOptions);
  if (dc.IsWritten()) drawn.images.push_back(dc.GetPath());
  double low = 0.0, high = 0.0;
  chart.GetScaleBounds(0, low, high);
  const bool bScaleRead = dc.IsWritten() || low != scaleLow || high != scaleHigh;
  drawn.lines.push_back(DescribeImage(number, pszType, chart, bScaleRead, dc));
  if (!dc.IsWritten() && chart.IsVisible() && rect.Width() > 0 && rect.Height() > 0) drawn.NotWritten(dc);
}

// A compound chart as its frame draws it, page by page: labels (which give
// nothing on this device context) and the chart section, which draws the
// tiles of one page, one image per tile.
void DrawCompoundChart(CmpGraphFrame &frame, CVZBase &chart, const Arguments &args, const std::string &number,
                       const std::string &stem, Drawn &drawn) {
  const CRect rect = DrawingRect(frame, args, stem + "-1.bmp");
  const char *pszType = GetChartElementName(chart.GetChartType());
  // A tile's data and output are its own when the bitmap is taken; its
  // scale is read back after the export, so its line waits for the next
  // tile or the end.
  std::string data, output;
  auto flush = [&] {
    if (data.empty()) return;
    drawn.lines.push_back(data + DescribeScale(chart, true) + output);
    data.clear();
  };
  CTileImagesDC dc(stem, [&](const CImageDC &tile) {
    flush();
    if (tile.IsWritten()) drawn.images.push_back(tile.GetPath());
    if (!tile.IsWritten()) drawn.NotWritten(tile);
    data = DescribeData(number, pszType, chart);
    output = DescribeOutput(chart, tile);
  });
  frame.DrawFrame(&dc, rect);
  // The chart section draws only the tiles that fit the extent of its label
  // sections from its first pair on, so that drawing was the first page;
  // the page breaks of that extent start the others. A tile wider than the
  // extent comes in parts, as the frame pages it.
  const CRect page(0, 0, frame.m_pColLabels ? frame.m_pColLabels->GetWidth(&dc, 0) : 0,
                   frame.m_pRowLabels ? frame.m_pRowLabels->GetHeight(&dc, 0) : 0);
  CArray<int, int> rowStarts, columnStarts;
  frame.GetPageBreaks(&dc, page, rowStarts, columnStarts, 0, 0);
  if (rowStarts.GetSize() == 0) rowStarts.Add(0);
  if (columnStarts.GetSize() == 0) columnStarts.Add(0);
  for (int row = 0; row < rowStarts.GetSize(); ++row)
    for (int column = row == 0 ? 1 : 0; column < columnStarts.GetSize(); ++column)
      frame.Draw(&dc, &rect, rowStarts[row], columnStarts[column]);
  flush();
}

int NoCharts(const Arguments &args) {
  vq_cli_error(args.operands[0], "the report has no charts to draw");
  return kNothingDrawn;
}

// Why the output folder cannot be made: what stands in its place, or the
// system's text of the error.
std::string FolderFailure(const std::filesystem::path &folder, const std::error_code &error) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::file_type found = fs::symlink_status(folder, ignored).type();
  const fs::file_type target = fs::status(folder, ignored).type();
  if (found == fs::file_type::symlink)
    return target == fs::file_type::not_found ? "a symbolic link to nothing is in its place"
                                              : "a symbolic link to something other than a folder is in its place";
  if (found == fs::file_type::regular) return "a file is in its place";
  if (found != fs::file_type::not_found && found != fs::file_type::directory)
    return "something other than a folder is in its place";
  return error ? error.message() : "it is not a folder";
}

// Draws every chart frame into `drawn`.
int DrawReport(const Arguments &args, Drawn &drawn) {
  if (args.operands.empty()) {
    vq_cli_usage_error("no report named");
    return kNoReport;
  }
  if (args.operands.size() < 2) {
    vq_cli_usage_error("no output folder named");
    return kNoFolder;
  }
  WORD connection = 0;
  std::unique_ptr<CMainDoc> document =
      LoadReportDocument(args.operands[0], CString(args.pszCube ? args.pszCube : ""), connection);
  const std::filesystem::path folder(args.operands[1]);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder))
    throw DrawFailure{"the folder cannot be made: " + FolderFailure(folder, error), folder.string()};

  CMainView *pView = document->GetMainView();
  if (!pView || !pView->GetPageFrames()) return NoCharts(args);
  int n = 0;
  for (CFrame *pFrame : ListedFrames(pView->GetPageFrames()->GetFrames())) {
    if (!pFrame->IsChartFrame()) continue;
    auto &frame = static_cast<CDataScrollFrame &>(*pFrame);
    CVZBase *pChart = frame.GetChart();
    if (!pChart) continue;
    const std::string number = TwoDigits(++n);
    const std::string stem = (folder / (number + "-" + GetChartElementName(pChart->GetChartType()))).string();
    if (auto *pCompound = dynamic_cast<CmpGraphFrame *>(pFrame))
      DrawCompoundChart(*pCompound, *pChart, args, number, stem, drawn);
    else
      DrawSingleChart(frame, *pChart, args, number, stem, drawn);
  }
  return n == 0 ? NoCharts(args) : 0;
}

// The report road's failures as the converter gives them.
int ReportFailure(const Arguments &args, const char *pszText, const std::string &file = {}) {
  vq_cli_error(file.empty() ? args.operands[0] : file.c_str(), "%s",
               pszText && *pszText ? pszText : "the report could not be drawn");
  return kFailed;
}

// Why the cube did not open, as a conversion says it: the data server's
// explanation of its refusal (which names the cube), else the exception's
// own text. The exception alone holds no more than the cube's name.
CString OpenFailureText(const CMDCException &failure) {
  if (failure.m_error != 0 && failure.m_status == 0) {
    CString explained = ZrdsExplainText(0, kStatusExplainCapacity);
    if (!explained.IsEmpty()) return explained;
  }
  return failure.m_text;
}

int TryReport(const Arguments &args, Drawn &drawn) {
  try {
    return DrawReport(args, drawn);
  } catch (const DrawFailure &failure) {
    return ReportFailure(args, failure.text.c_str(), failure.file);
  } catch (CMDCException *e) {
    std::unique_ptr<CMDCException> owned(e);
    ReportFailure(args, OpenFailureText(*owned));
    return owned->m_code == MDC_LOGON_NEEDED ? kLogonNeeded : kFailed;
  } catch (CException *e) {
    e->Delete();
    return ReportFailure(args, nullptr);
  } catch (const CString &text) {
    return ReportFailure(args, text);
  } catch (const char *text) {
    return ReportFailure(args, text);
  } catch (const std::exception &e) {
    return ReportFailure(args, e.what());
  } catch (...) {
    return ReportFailure(args, nullptr);
  }
}

// The lines once every chart is drawn; a failed drawing prints none and
// leaves none of its images behind. An image that was not written fails the
// run at its end, once the other charts are drawn.
int RunReport(const Arguments &args) {
  Drawn drawn;
  const int status = TryReport(args, drawn);
  if (status != 0) {
    for (const std::string &path : drawn.images) std::remove(path.c_str());
    return status;
  }
  for (const std::string &line : drawn.lines) std::printf("%s\n", line.c_str());
  return drawn.bNotWritten ? kNothingDrawn : 0;
}

}  // namespace

int main(int argc, char **argv) {
  vq_cli_init("zrchart");
  Arguments args;
  if (int status = Parse(argc, argv, args)) return status < 0 ? 0 : status;
  if (!args.pszType) return RunReport(args);
  try {
    return Draw(args);
  } catch (const std::exception &e) {
    vq_cli_error(args.operands.front(), "%s", e.what());
  } catch (...) {
    vq_cli_error(args.operands.front(), "the chart could not be drawn");
  }
  return 1;
}
