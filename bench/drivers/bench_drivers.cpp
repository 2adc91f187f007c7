// The two data-server drivers side by side over one generated cube of 108
// products and 102 countries: the products-by-countries query of Revenue
// over all months and channels, timed
//   - through libzrdsbw32.so and libzrdsxp32.so, loaded with dlopen and
//     called by their entry points as a data server calls them;
//   - through the data server's driver-hosting cube source over each;
//   - through the data server's own cube source over the cube file;
//   - and, as the anchor, as one GROUP BY of SQLite over the facts.
// Every result is checked equal to the anchor's before anything is timed.
//
// Beside them the road a report's cells take (BM_XQuery): one zrdsXQuery
// through libzrds32, one cell program per cell, of every product leaf by
// every country leaf and Revenue, on the sample cube and on the generated
// one, each read directly and through each driver. Every driver's answer is
// checked equal to the direct cube's before anything is timed.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchOpen.h"
#include "CubeSource.h"
#include "DriverHome.h"
#include "DriverSource.h"
#include "GenCube.h"
#include "zrds/ZrdsDriver.h"
#include "progdir.h"
#include "zrds32.h"

namespace {

namespace fs = std::filesystem;

constexpr int kProductsPerType = 12;    // nine types: 108 products
constexpr int kCountriesPerRegion = 34; // three regions: 102 countries

[[noreturn]] void Die(const std::string &why) {
  std::fprintf(stderr, "bench_drivers: %s\n", why.c_str());
  std::exit(1);
}

// The generated cube, the driver cube files naming it, and a program
// directory of links to the build's drivers with the settings they need.
struct Setup {
  fs::path bin, home, cubes;
  // Labels in the cube file's order. A driver shows a category by its long
  // label or by its name (the Express server: "PRODUCT:<name>").
  std::vector<std::string> productLabels, countryLabels;
  std::vector<DWORD> products, countries;                 // the cube file's ids
  DWORD revenue = 0;
  std::vector<double> anchor;                             // NAN: no fact

  Setup() {
    bin = vqwin::ProgramDirectory();
    home = bin / "bench-drivers";
    cubes = home / "cubes";
    fs::remove_all(home);
    fs::create_directories(cubes);
    zrdsbench::CubeShape shape;
    shape.years = 2;
    shape.productsPerType = kProductsPerType;
    shape.countriesPerRegion = kCountriesPerRegion;
    shape.factDensity = 4;
    std::string error = zrdsbench::GenerateCube((bin / "data/cubes/sales.mdc").string(), (cubes / "big.mdc").string(), shape);
    if (!error.empty()) Die(error);
    std::ofstream(cubes / "big-odbo.zdc") << "[Driver]\nLibrary=zrdsbw32\nOpenName=OLE DB for OLAP;localhost;MSOLAP;CATALOG=big;CUBE=Sales\n";
    std::ofstream(cubes / "big-express.zdc") << "[Driver]\nLibrary=zrdsxp32\nOpenName=Express;Personal Express (local);big\n";
    for (const char *sample : {"sales.mdc", "sales-odbo.zdc", "sales-express.zdc"})
      fs::copy_file(bin / "data/cubes" / sample, cubes / sample);
    zrdsbench::UseDriverHome(bin, home, cubes);

    auto file = zrds::OpenCubeFile((cubes / "big.mdc").string());
    products = Leaves(*file, 1);
    countries = Leaves(*file, 2);
    for (DWORD id : products) productLabels.push_back(*file->Text(id, ZRDS_TEXT_NAME));
    for (DWORD id : countries) countryLabels.push_back(*file->Text(id, ZRDS_TEXT_NAME));
    for (const ZRDS_MEASURE &m : file->Meta().measures)
      if (file->Text(m.id, ZRDS_TEXT_NAME) == "Revenue") revenue = m.id;
    if (products.size() < 100 || countries.size() < 100 || !revenue) Die("the generated cube is too small");
    anchor = Anchor();
  }

  static std::vector<DWORD> Leaves(zrds::CubeSource &s, size_t dimension) {
    std::vector<DWORD> leaves;
    std::function<void(DWORD)> walk = [&](DWORD id) {
      std::vector<DWORD> children = s.Children(id, true, 0);
      if (children.empty()) leaves.push_back(id);
      for (DWORD c : children) walk(c);
    };
    walk(s.Meta().dimensions.at(dimension).rootCategoryId);
    return leaves;
  }

  // One GROUP BY over the facts, laid out as the query's cells.
  std::vector<double> Anchor() const {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2((cubes / "big.mdc").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Die("no cube");
    std::map<DWORD, size_t> row, column;
    for (size_t i = 0; i < products.size(); ++i) row[products[i]] = i;
    for (size_t i = 0; i < countries.size(); ++i) column[countries[i]] = i;
    std::vector<double> cells(products.size() * countries.size(), NAN);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT product, country, SUM(revenue) FROM facts GROUP BY product, country", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto r = row.find(static_cast<DWORD>(sqlite3_column_int64(st, 0)));
      auto c = column.find(static_cast<DWORD>(sqlite3_column_int64(st, 1)));
      if (r != row.end() && c != column.end()) cells[r->second * countries.size() + c->second] = sqlite3_column_double(st, 2);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return cells;
  }

  // A result checked cell by cell against the anchor.
  void Check(const char *what, const std::vector<double> &cells) const {
    if (cells.size() != anchor.size()) Die(std::string(what) + ": wrong cell count");
    for (size_t i = 0; i < cells.size(); ++i) {
      bool same = std::isnan(anchor[i]) ? std::isnan(cells[i])
                                        : std::fabs(cells[i] - anchor[i]) <= 1e-6 * std::max(1.0, std::fabs(anchor[i]));
      if (!same) Die(std::string(what) + ": cell " + std::to_string(i) + " differs from the anchor");
    }
  }
};

// The cube file's name of a category from a driver's text of it: the
// generated long labels are the name and " (label)", an Express name is
// "<dimension>:<name>".
std::string Key(std::string text) {
  const std::string suffix = " (label)";
  if (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
    text.resize(text.size() - suffix.size());
  return text.substr(text.find(':') + 1);
}

Setup &TheSetup() {
  static Setup setup;
  return setup;
}

// A driver called by its entry points, as a data server calls it.
class RawDriver {
 public:
  RawDriver(const char *library, const char *prefix, const std::string &openName, bool contextInAxes)
      : contextInAxes_(contextInAxes) {
    lib_ = ::dlopen((vqwin::ProgramDirectory() + "/" + library).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib_) Die(std::string("cannot load ") + library);
    auto find = [&](const char *op) {
      void *f = ::dlsym(lib_, (std::string(prefix) + op).c_str());
      if (!f) Die(std::string("no entry point ") + op);
      return f;
    };
    initial_ = reinterpret_cast<decltype(initial_)>(find("Initial"));
    final_ = reinterpret_cast<ZRDS_STATUS (*)(ZRDS_HDRV)>(find("Final"));
    open_ = reinterpret_cast<decltype(open_)>(find("Open"));
    close_ = reinterpret_cast<decltype(close_)>(find("Close"));
    children_ = reinterpret_cast<decltype(children_)>(find("GetChildren"));
    dims_ = reinterpret_cast<decltype(dims_)>(find("GetDimensionList"));
    dim_ = reinterpret_cast<decltype(dim_)>(find("GetDimension"));
    measures_ = reinterpret_cast<decltype(measures_)>(find("GetMeasureList"));
    text_ = reinterpret_cast<decltype(text_)>(find("GetText"));
    context_ = reinterpret_cast<decltype(context_)>(find("SetQueryContext"));
    vquery_ = reinterpret_cast<decltype(vquery_)>(find("VQuery"));
    flush_ = reinterpret_cast<decltype(flush_)>(find("FlushQueries"));
    driver_ = initial_("bench");
    if (!driver_) Die(std::string(library) + " did not start");
    connection_ = open_(driver_, nullptr, 1, openName.c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
    if (!connection_) Die(std::string(library) + " did not open " + openName);
  }
  ~RawDriver() {
    close_(driver_, connection_);
    final_(driver_);
  }

  std::vector<ZRDS_ID> List(const std::function<ZRDS_STATUS(ZRDS_ID *, uint16_t, uint16_t *)> &call) {
    std::vector<ZRDS_ID> ids(1024);
    uint16_t n = 0;
    if (call(ids.data(), 1023, &n) != ZRDS_OK) Die("a list call failed");
    ids.resize(std::min<uint16_t>(n, 1023));
    return ids;
  }
  std::string Label(ZRDS_ID id) { return Text(id, ZRDS_TEXT_LONG_LABEL); }
  std::string Name(ZRDS_ID id) { return Text(id, ZRDS_TEXT_NAME); }
  std::string Text(ZRDS_ID id, uint16_t kind) {
    char buf[256] = "";
    text_(driver_, connection_, id, kind, buf, sizeof buf - 2);
    return buf;
  }
  // The ids of the labels, found among the leaves below the root of the
  // dimension at `position`, in the labels' order.
  std::vector<ZRDS_ID> Find(size_t position, const std::vector<std::string> &labels) {
    ZRDS_DIMENSION d{};
    dim_(driver_, connection_, List([&](ZRDS_ID *b, uint16_t m, uint16_t *n) { return dims_(driver_, connection_, b, m, n); }).at(position), &d);
    std::map<std::string, ZRDS_ID> byLabel;
    std::function<void(ZRDS_ID)> walk = [&](ZRDS_ID id) {
      auto children = List([&](ZRDS_ID *b, uint16_t m, uint16_t *n) { return children_(driver_, connection_, id, b, m, 1, n); });
      if (children.empty()) {
        byLabel.emplace(Key(Label(id)), id);
        byLabel.emplace(Key(Name(id)), id);
      }
      for (ZRDS_ID c : children) walk(c);
    };
    walk(d.rootCategoryId);
    std::vector<ZRDS_ID> ids;
    for (const std::string &l : labels) {
      auto it = byLabel.find(l);
      if (it == byLabel.end()) Die("the driver has no category " + l);
      ids.push_back(it->second);
    }
    roots_.push_back(d.rootCategoryId);
    return ids;
  }
  ZRDS_ID Measure(const std::string &label) {
    for (ZRDS_ID id : List([&](ZRDS_ID *b, uint16_t m, uint16_t *n) { return measures_(driver_, connection_, b, m, n); }))
      if (Key(Label(id)) == label) return id;
    Die("the driver has no measure " + label);
  }

  // The query: rows by columns of one measure, the other dimensions at
  // their roots.
  std::vector<double> Query(std::vector<ZRDS_ID> rows, std::vector<ZRDS_ID> columns, ZRDS_ID measure,
                            const std::vector<ZRDS_ID> &otherRoots) {
    rows.push_back(0);
    columns.push_back(0);
    std::vector<std::vector<ZRDS_ID>> singles;
    std::vector<ZRDS_ID> context;
    for (ZRDS_ID r : otherRoots) {
      if (contextInAxes_) singles.push_back({r, 0});
      else context.push_back(r);
    }
    context.push_back(0);
    std::vector<ZRDS_ID> m{measure, 0};
    std::vector<const ZRDS_ID *> axes{rows.data(), columns.data()};
    for (auto &s : singles) axes.push_back(s.data());
    axes.push_back(m.data());
    axes.push_back(nullptr);
    if (!contextInAxes_) context_(driver_, connection_, context.data());
    std::vector<ZRDS_RESULT> results((rows.size() - 1) * (columns.size() - 1));
    if (vquery_(driver_, connection_, axes.data(), results.data()) != ZRDS_OK) Die("the query failed");
    flush_(driver_, connection_);
    std::vector<double> cells;
    cells.reserve(results.size());
    for (const ZRDS_RESULT &r : results) {
      if (r.status > ZRDS_CELL_VALUE) cells.push_back(NAN);
      else cells.push_back(r.valueType == ZRDS_VALUE_INT32 ? r.value.intValue : r.value.doubleValue);
    }
    return cells;
  }

  ZRDS_HDRV Handle() const { return driver_; }
  std::vector<ZRDS_ID> roots_;

 private:
  bool contextInAxes_;
  void *lib_;
  ZRDS_HDRV (*initial_)(const char *);
  ZRDS_STATUS (*final_)(ZRDS_HDRV);
  uint16_t (*open_)(ZRDS_HDRV, ZRDS_HWND, uint32_t, const char *, const char *, const char *, const char *,
                    const char *, uint32_t, uint32_t, uint32_t);
  ZRDS_STATUS (*close_)(ZRDS_HDRV, uint16_t);
  ZRDS_STATUS (*children_)(ZRDS_HDRV, uint16_t, ZRDS_ID, ZRDS_ID *, uint16_t, uint8_t, uint16_t *);
  ZRDS_STATUS (*dims_)(ZRDS_HDRV, uint16_t, ZRDS_ID *, uint16_t, uint16_t *);
  ZRDS_STATUS (*dim_)(ZRDS_HDRV, uint16_t, ZRDS_ID, ZRDS_DIMENSION *);
  ZRDS_STATUS (*measures_)(ZRDS_HDRV, uint16_t, ZRDS_ID *, uint16_t, uint16_t *);
  ZRDS_STATUS (*text_)(ZRDS_HDRV, uint16_t, ZRDS_ID, uint16_t, char *, uint16_t);
  ZRDS_STATUS (*context_)(ZRDS_HDRV, uint16_t, const ZRDS_ID *);
  ZRDS_STATUS (*vquery_)(ZRDS_HDRV, uint16_t, const ZRDS_ID *const *, ZRDS_RESULT *);
  ZRDS_STATUS (*flush_)(ZRDS_HDRV, uint16_t);
  ZRDS_HDRV driver_ = nullptr;
  uint16_t connection_ = 0;
};

void RawDriverQuery(benchmark::State &state, const char *library, const char *prefix, const char *openName,
                    bool contextInAxes) {
  Setup &s = TheSetup();
  RawDriver d(library, prefix, openName, contextInAxes);
  std::vector<ZRDS_ID> years = d.Find(0, {}), products = d.Find(1, s.productLabels),
                       countries = d.Find(2, s.countryLabels), channels = d.Find(3, {});
  std::vector<ZRDS_ID> others{d.roots_[0], d.roots_[3]};
  ZRDS_ID revenue = d.Measure("Revenue");
  s.Check(library, d.Query(products, countries, revenue, others));
  for (auto _ : state) benchmark::DoNotOptimize(d.Query(products, countries, revenue, others));
  state.counters["cells"] = double(s.anchor.size());
}

// The query as the data server asks any cube source: products by countries
// on two axes, the other dimensions whole.
zrds::AxisRequest RequestOn(zrds::CubeSource &source, const Setup &s) {
  std::map<std::string, DWORD> products, countries;
  for (auto [dimension, map] : {std::pair{size_t{1}, &products}, std::pair{size_t{2}, &countries}})
    for (DWORD id : Setup::Leaves(source, dimension))
      for (WORD kind : {ZRDS_TEXT_LONG_LABEL, ZRDS_TEXT_NAME}) map->emplace(Key(source.Text(id, kind).value_or("")), id);
  zrds::AxisRequest r;
  for (const ZRDS_MEASURE &m : source.Meta().measures)
    if (Key(source.Text(m.id, ZRDS_TEXT_LONG_LABEL).value_or("")) == "Revenue") r.measure = m.id;
  r.dimensions.resize(4);
  r.dimensions[1].axis = r.dimensions[2].axis = true;
  for (const std::string &l : s.productLabels) r.dimensions[1].categories.push_back(products.at(l));
  for (const std::string &l : s.countryLabels) r.dimensions[2].categories.push_back(countries.at(l));
  return r;
}

std::vector<double> Cells(const std::vector<zrds::TupleValue> &values) {
  std::vector<double> cells;
  for (const zrds::TupleValue &v : values) cells.push_back(v.state == zrds::CellState::kValue ? v.value : NAN);
  return cells;
}

void SourceQuery(benchmark::State &state, const std::function<std::unique_ptr<zrds::CubeSource>()> &open,
                 const char *what) {
  Setup &s = TheSetup();
  std::unique_ptr<zrds::CubeSource> source = open();
  zrds::AxisRequest request = RequestOn(*source, s);
  s.Check(what, Cells(source->AxisValues(request, {})));
  for (auto _ : state) benchmark::DoNotOptimize(source->AxisValues(request, {}));
  state.counters["cells"] = double(s.anchor.size());
}

std::unique_ptr<zrds::CubeSource> Hosted(const char *file) {
  std::string none;
  return zrds::OpenDriverCube((TheSetup().cubes / file).string(), 0x5A0000B0, "", none);
}

void BM_Driver_zrdsbw32(benchmark::State &state) {
  RawDriverQuery(state, "libzrdsbw32.so", "zrdspl", "OLE DB for OLAP;localhost;MSOLAP;CATALOG=big;CUBE=Sales", true);
}
void BM_Driver_zrdsxp32(benchmark::State &state) {
  RawDriverQuery(state, "libzrdsxp32.so", "zrdsxp", "Express;Personal Express (local);big", false);
}
void BM_HostingSource_zrdsbw32(benchmark::State &state) {
  SourceQuery(state, [] { return Hosted("big-odbo.zdc"); }, "hosting source over zrdsbw32");
}
void BM_HostingSource_zrdsxp32(benchmark::State &state) {
  SourceQuery(state, [] { return Hosted("big-express.zdc"); }, "hosting source over zrdsxp32");
}
void BM_CubeFileSource(benchmark::State &state) {
  SourceQuery(state, [] { return zrds::OpenCubeFile((TheSetup().cubes / "big.mdc").string()); }, "cube file source");
}
void BM_SqliteGroupByAnchor(benchmark::State &state) {
  Setup &s = TheSetup();
  for (auto _ : state) benchmark::DoNotOptimize(s.Anchor());
  state.counters["cells"] = double(s.anchor.size());
}

// The road of a report's cells: one zrdsXQuery through libzrds32 of every
// product leaf by every country leaf, Revenue, on a cube opened by name. The
// leaves keep the order of the same cube read directly, found by their
// texts, so that the answers of every road line up.
class XQueryRoad {
 public:
  // `direct`: the road of the cube read directly, whose leaves give the order;
  // null for that road itself.
  XQueryRoad(DWORD client, const std::string &cube, const XQueryRoad *direct) {
    cube_ = zrdsbench::OpenByName(client, cube.c_str());
    if (!cube_) Die("the cube " + cube + " does not open");
    std::vector<DWORD> dims = Ids([&](DWORD *ids, WORD n, WORD *count) { return zrdsGetDimensionList(cube_, ids, n, count); });
    if (dims.size() != 5) Die("the cube " + cube + " has not the sample cube's dimensions");
    for (size_t d = 0; d < 4; ++d) context_.push_back(Dimension(dims[d]).rootCategoryId);
    for (DWORD m : Ids([&](DWORD *ids, WORD n, WORD *count) { return zrdsGetMeasureList(cube_, ids, n, count); }))
      if (Key(Text(m, ZRDS_TEXT_LONG_LABEL)) == "Revenue") context_.push_back(m);
    if (context_.size() != 5) Die("the cube " + cube + " has no measure Revenue");
    context_.push_back(0);
    for (size_t d : {size_t{1}, size_t{2}}) {
      std::vector<DWORD> leaves;
      Leaves(context_[d], leaves);
      std::vector<DWORD> &ordered = d == 1 ? products_ : countries_;
      std::vector<std::pair<std::string, std::string>> &keys = d == 1 ? productKeys_ : countryKeys_;
      if (!direct) {
        ordered = leaves;
        for (DWORD id : leaves) keys.emplace_back(Key(Text(id, ZRDS_TEXT_LONG_LABEL)), Key(Text(id, ZRDS_TEXT_NAME)));
        continue;
      }
      std::map<std::string, DWORD> byKey;
      for (DWORD id : leaves)
        for (WORD kind : {ZRDS_TEXT_LONG_LABEL, ZRDS_TEXT_NAME}) byKey.emplace(Key(Text(id, kind)), id);
      for (const auto &[label, name] : d == 1 ? direct->productKeys_ : direct->countryKeys_) {
        auto it = byKey.find(label);
        if (it == byKey.end()) it = byKey.find(name);
        if (it == byKey.end()) Die("the cube " + cube + " has no leaf " + label);
        ordered.push_back(it->second);
      }
    }
    for (DWORD p : products_)
      for (DWORD c : countries_) {
        for (DWORD id : {p, c}) {
          request_.push_back(28);
          for (int b = 0; b < 4; ++b) request_.push_back(BYTE(id >> (8 * b)));
        }
        request_.insert(request_.end(), {27, 1});
      }
    results_.resize(products_.size() * countries_.size());
  }
  ~XQueryRoad() { zrdsClose(cube_); }

  const std::vector<ZRDS_RESULT> &Run() {
    if (zrdsXQuery(cube_, context_.data(), request_.data(), DWORD(request_.size()), DWORD(results_.size()), 0,
                   results_.data(), 0, 0))
      Die("the cell request failed");
    return results_;
  }

  // The answers of this road against the direct road's, cell by cell; a
  // division by zero, which neither driver has, is not in this request.
  void CheckAgainst(XQueryRoad &direct, const std::string &what) {
    std::vector<ZRDS_RESULT> a = direct.Run(), b = Run();
    if (a.size() != b.size()) Die(what + ": wrong cell count");
    size_t values = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      double x = Number(a[i]), y = Number(b[i]);
      bool same = a[i].status == b[i].status &&
                  (a[i].status != ZRDS_CELL_VALUE || std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(x)));
      if (!same) Die(what + ": cell " + std::to_string(i) + " differs from the direct cube's");
      values += a[i].status == ZRDS_CELL_VALUE;
    }
    if (values < a.size() / 2) Die(what + ": too few cells hold values");
  }

  size_t Cells() const { return results_.size(); }

 private:
  static double Number(const ZRDS_RESULT &r) {
    return r.valueType == ZRDS_VALUE_INT32 ? r.value.intValue : r.valueType == ZRDS_VALUE_DOUBLE ? r.value.doubleValue : 0.0;
  }
  template <class Call>
  std::vector<DWORD> Ids(Call &&call) {
    std::vector<DWORD> ids(4096);
    WORD n = 0;
    if (call(ids.data(), WORD(ids.size()), &n)) Die("a list call failed");
    ids.resize(std::min<size_t>(n, ids.size()));
    return ids;
  }
  ZRDS_DIMENSION Dimension(DWORD id) {
    ZRDS_DIMENSION d{};
    if (zrdsGetDimension(cube_, id, &d)) Die("no dimension");
    return d;
  }
  std::string Text(DWORD id, WORD kind) {
    char buf[512] = "";
    WORD n = 0;
    if (zrdsGetTextLength(cube_, id, kind, &n) || zrdsGetText(cube_, id, kind, buf, sizeof buf - 1)) return {};
    return buf;
  }
  void Leaves(DWORD id, std::vector<DWORD> &out) {
    std::vector<DWORD> children =
        Ids([&](DWORD *ids, WORD n, WORD *count) { return zrdsGetChildren(cube_, id, ids, n, 1, count); });
    if (children.empty()) out.push_back(id);
    for (DWORD c : children) Leaves(c, out);
  }

  WORD cube_ = 0;
  std::vector<DWORD> context_, products_, countries_;
  std::vector<std::pair<std::string, std::string>> productKeys_, countryKeys_;  // long label, name
  std::vector<BYTE> request_;
  std::vector<ZRDS_RESULT> results_;
};

DWORD Client() {
  TheSetup();
  static DWORD client = zrdsInitialEx(0, nullptr);
  if (!client) Die("the data-server client does not start");
  return client;
}

// `cube` is "sales" or "big"; `road` "" for the cube read directly, else
// "-odbo" or "-express".
void XQuery(benchmark::State &state, const std::string &cube, const std::string &road) {
  DWORD client = Client();
  XQueryRoad direct(client, cube, nullptr);
  std::unique_ptr<XQueryRoad> driven;
  if (!road.empty()) {
    driven = std::make_unique<XQueryRoad>(client, cube + road, &direct);
    driven->CheckAgainst(direct, cube + road);
  }
  XQueryRoad &timed = driven ? *driven : direct;
  for (auto _ : state) benchmark::DoNotOptimize(timed.Run().data());
  state.counters["cells"] = double(timed.Cells());
}

BENCHMARK(BM_SqliteGroupByAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeFileSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Driver_zrdsbw32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostingSource_zrdsbw32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Driver_zrdsxp32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostingSource_zrdsxp32)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(XQuery, sample_direct, "sales", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XQuery, sample_odbo, "sales", "-odbo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XQuery, sample_express, "sales", "-express")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XQuery, big_direct, "big", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XQuery, big_odbo, "big", "-odbo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XQuery, big_express, "big", "-express")->Unit(benchmark::kMillisecond);

}  // namespace
