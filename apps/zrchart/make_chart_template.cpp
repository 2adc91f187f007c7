// Writes the chart template with the engine's own chart-file writer:
// make_chart_template OUT.vzt. Status 0 when written, 1 when not, 2 for
// bad arguments.
#include <cstdio>
#include <cstring>

#include "TemplateView.h"

// Builds the template in one pass: a fresh graph takes the custom view and the colour-by-series
// switch, then goes to the file named by the sole argument. Each setting is read back and compared
// after it is set, so a graph that did not keep one is freed and ends the run with 1 before any
// file is written. The engine's two calls report success differently: setting an attribute must
// give 1, saving must give 0.
int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_chart_template OUT.vzt\n");
    return 2;
  }
  Graph *graph = AllocGraphPtr();
  if (!graph) {
    std::fprintf(stderr, "make_chart_template: no memory for the graph\n");
    return 1;
  }
  View3D view = chart_template::CustomView();
  INT16 status = SetGraphAttrSL(graph, nullptr, 337, &view);
  View3D stored{};
  GetGraphAttrSL(graph, nullptr, 337, &stored);
  if (status != 1 || std::memcmp(&stored, &view, sizeof view) != 0) {
    std::fprintf(stderr, "make_chart_template: the engine did not take the view (status %d)\n", status);
    FreeGraphPtr(graph);
    return 1;
  }
  INT16 bySeries = 1, storedBySeries = 0;
  status = SetGraphAttrSL(graph, nullptr, chart_template::kColourBySeries, &bySeries);
  GetGraphAttrSL(graph, nullptr, chart_template::kColourBySeries, &storedBySeries);
  if (status != 1 || storedBySeries != 1) {
    std::fprintf(stderr, "make_chart_template: the engine did not take colours by series (status %d)\n", status);
    FreeGraphPtr(graph);
    return 1;
  }
  status = Save_TIFFGraph(graph, chart_template::kFlags, 1, 1, argv[1]);
  FreeGraphPtr(graph);
  if (status != 0) {
    std::fprintf(stderr, "make_chart_template: %s: not written (status %d)\n", argv[1], status);
    return 1;
  }
  return 0;
}
