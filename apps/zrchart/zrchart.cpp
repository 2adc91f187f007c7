// zrchart: a report's chart drawn into an image through the report charts'
// drawing road. zrchart --sample TYPE [--size WxH] OUT.bmp draws the sample
// chart of a type (named as its report element) without a document and
// prints one line: what the engine was given, the data range, the scale
// read back, the frame and the image.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "ChartEngine.h"
#include "GraphFrame.h"
#include "ImageDC.h"
#include "MainApp.h"
#include "VZBase.h"
#include "ZRServerAPI.h"

namespace {

constexpr char kUsage[] = "usage: zrchart --sample TYPE [--size WxH] OUT.bmp";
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
  int nWidth = 640;
  int nHeight = 480;
  const char *pszOut = nullptr;
  bool bHelp = false;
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
  if (errno || stop != end || value > kMaxSide) return false;
  side = int(value);
  return true;
}

bool ReadSize(const char *text, int &width, int &height) {
  const char *x = std::strchr(text, 'x');
  return x && ReadSide(text, x, width) && ReadSide(x + 1, x + std::strlen(x), height);
}

bool Parse(int argc, char **argv, Arguments &args) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      args.bHelp = true;
    } else if (arg == "--sample" && i + 1 < argc && !args.pszType) {
      args.pszType = argv[++i];
      args.nType = ChartTypeOf(args.pszType);
      if (!args.nType) return false;
    } else if (arg == "--size" && i + 1 < argc) {
      if (!ReadSize(argv[++i], args.nWidth, args.nHeight)) return false;
    } else if (arg.empty() || arg[0] == '-' || args.pszOut) {
      return false;
    } else {
      args.pszOut = argv[i];
    }
  }
  return args.bHelp || (args.pszType && args.pszOut);
}

// Doubles as the line gives them.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string Range(double low, double high) { return Number(low) + ".." + Number(high); }

int Draw(const Arguments &args) {
  // The application's set-up gives the message texts and the template path;
  // a data-server client of another version does not matter without a
  // document.
  GetMainApp().InitConversion();
  SetConversionInProgress(0);
  std::unique_ptr<CVZBase> chart(CreateChart(args.nType, nullptr, kSampleRows, kSampleCols, 1, 1, 0));
  if (!chart || !chart->GetGraph()) {
    std::fprintf(stderr, "zrchart: the %s chart could not be made\n", args.pszType);
    return 1;
  }
  double scaleLow = 0.0, scaleHigh = 0.0;
  chart->GetScaleBounds(0, scaleLow, scaleHigh);
  CImageDC dc(args.pszOut);
  CellPos pos;
  chart->Render(&dc, 0, 0, args.nWidth, args.nHeight, &pos, kDrawOptions);

  double low = 0.0, high = 0.0;
  chart->GetScaleBounds(0, low, high);
  // Nothing exported and nothing read back: the scale is not shown.
  const bool bScaleRead = dc.IsWritten() || low != scaleLow || high != scaleHigh;
  INT16 frame[4] = {};
  ChartEngine::GetAttrSL(chart->GetGraph(), kFrameAttribute, frame);
  const GraphDataInfo &info = chart->GetDataInfo();

  std::string line = "1 " + std::string(args.pszType) + " rows=" + std::to_string(info.nRows) +
                     " cols=" + std::to_string(info.nColumns) +
                     " range=" + Range(chart->GetDataMin(0), chart->GetDataMax(0));
  if (chart->IsXYChart()) line += " range2=" + Range(chart->GetDataMin(1), chart->GetDataMax(1));
  line += " scale=" + (bScaleRead ? Range(low, high) : std::string("none"));
  line += " frame=" + std::to_string(frame[0]) + "," + std::to_string(frame[1]) + "," + std::to_string(frame[2]) +
          "," + std::to_string(frame[3]);
  if (dc.IsWritten())
    line += " image=" + std::string(args.pszOut) + " " + std::to_string(dc.GetImageWidth()) + "x" +
            std::to_string(dc.GetImageHeight());
  else
    line += " image=none";
  std::printf("%s\n", line.c_str());

  // A drawing that should have given an image and did not is a failure.
  if (!dc.IsWritten() && args.nWidth > 0 && args.nHeight > 0) {
    std::fprintf(stderr, "zrchart: %s: no image written\n", args.pszOut);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  Arguments args;
  if (!Parse(argc, argv, args)) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  if (args.bHelp) {
    std::printf("%s\n", kUsage);
    std::printf("Draws the sample chart of TYPE (Pie, 3DBar, SimpleBar, Clustered, Stacked, SimpleLine,\n"
                "MultiLine, Correlation, Scatter) into a BMP file, %dx%d unless --size says otherwise.\n",
                640, 480);
    return 0;
  }
  try {
    return Draw(args);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "zrchart: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zrchart: the chart could not be drawn\n");
  }
  return 1;
}
