// The chart template the build makes: the engine's default look with one
// known custom 3-D view, so a chart that loaded it can be told from one
// that did not, and risers coloured by series, as the report charts' looks
// colour them.
#pragma once

#include "kx_vzsdk.h"

namespace chart_template {

// The name the application's template path ends in.
constexpr const char kFileName[] = "viru15.vzt";
// A chart-file template: no data sheet and no data settings.
constexpr INT32 kFlags = 223;

// The engine's switch that colours risers by series (else by group).
constexpr INT16 kColourBySeries = 12;

// The template's view: a preset view panned aside, matching no preset.
inline View3D CustomView() {
  View3D view{};
  GetViewAngle3D(&view, 4);
  view.XPan = 120;
  view.YPan = -80;
  return view;
}

}  // namespace chart_template
