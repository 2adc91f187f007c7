// libFuzzer target: statements given to the provider's MDX parser, and the
// ones that parse run over the sample cube. A statement parses or is refused
// with an offset inside it; a parsed one either gives one cell per position
// of its axes, within the cell limit, or is refused with a provider error;
// the member properties its axes ask for resolve or are refused alike.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Mdx.h"
#include "MdxQuery.h"
#include "MemberProperties.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckNames(const olapprov::MdxSet &set, size_t size) {
  for (const auto &n : set.members) Check(!n.parts.empty() && n.offset < size);
  Check(set.kind != olapprov::MdxSet::kCrossJoin || set.operands.size() == 2);
  Check(set.kind == olapprov::MdxSet::kTuples || set.tuples.empty());
  for (const auto &tuple : set.tuples) {
    Check(!tuple.empty());
    for (const auto &n : tuple) Check(!n.parts.empty() && n.offset < size);
  }
  for (const auto &s : set.operands) CheckNames(s, size);
}

struct Sample {
  std::unique_ptr<zrds::CubeSource> source;
  std::unique_ptr<olapprov::CubeModel> model;
};

Sample &SampleCube() {
  static Sample *cube = [] {
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) std::abort();
    std::string dir(exe, static_cast<size_t>(n));
    dir.resize(dir.rfind('/'));
    auto *s = new Sample;
    s->source = zrds::OpenCubeFile(dir + "/data/cubes/sales.mdc");
    s->model = std::make_unique<olapprov::CubeModel>(*s->source, "sales");
    return s;
  }();
  return *cube;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  olapprov::MdxStatement st;
  try {
    st = olapprov::ParseMdx(text);
  } catch (const olapprov::MdxSyntaxError &e) {
    Check(e.Offset() <= size);
    return 0;
  }
  Check(!st.cube.parts.empty());
  for (const auto &a : st.axes) {
    Check(a.number >= 0 && a.number <= 9999 && a.offset < size);
    CheckNames(a.set, size);
  }
  for (const auto &n : st.slicer) Check(!n.parts.empty());
  Sample &cube = SampleCube();
  try {
    olapprov::QueryResult r = olapprov::RunMdx(st, *cube.model, *cube.source, 64);
    size_t cells = 1;
    for (const auto &axis : r.axes) cells *= axis.tuples.size();
    Check(r.cells.size() == cells && cells <= olapprov::kMaxCells);
    for (const auto &c : r.cells) Check(c.status == 1 || c.status == 2 || c.status == 3 || c.status == 4);
    // The axes' member properties, in both flavours: each names a dimension
    // of its axis and gives a text or nothing for every member there.
    std::vector<std::vector<int>> dimensions;
    for (const auto &axis : r.axes) dimensions.push_back(axis.dimensions);
    for (bool sapBw : {false, true}) {
      try {
        olapprov::AxisProperties properties = olapprov::ResolveAxisProperties(st, *cube.model, sapBw, dimensions);
        Check(properties.size() == r.axes.size());
        for (size_t a = 0; a < properties.size(); ++a)
          for (const auto &p : properties[a])
            for (const auto &tuple : r.axes[a].tuples)
              for (size_t d = 0; d < tuple.size(); ++d)
                if (r.axes[a].dimensions[d] == p.dimension) olapprov::PropertyValue(p, *cube.model, tuple[d]);
      } catch (const olapprov::ProviderError &) {
      }
    }
  } catch (const olapprov::ProviderError &) {
  }
  return 0;
}
