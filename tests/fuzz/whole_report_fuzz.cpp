// libFuzzer target for whole reports: a mutated report is loaded as a
// conversion loads it, bound to the sample cube. A report the loader
// accepts must be well formed (every element closed by its own end tag).
// What a loaded document writes must load again and, rewritten, come back
// the same; switched to the other mode, what it writes must load again. A
// loaded report that does not write is a finding: what a load keeps, a
// save writes. The DataPool may ask for long chains of calculations
// (calculation_chains.h), and every step runs on a stack that has no room
// for a frame per link. Nothing may crash, leak, overrun or hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Exception.h"
#include "MainDoc.h"
#include "ParamBlock.h"
#include "ZRServerAPI.h"
#include "calculation_chains.h"

namespace {

// The report file in a folder of this process, removed when it ends.
struct ReportFolder {
  ReportFolder() {
    CZRServerAPI::StartClient();
    char dir[] = "/tmp/vq-fuzz-whole-report-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    folder = dir;
    path = folder + "/report.zrx";
  }
  ~ReportFolder() {
    ::unlink(path.c_str());
    ::rmdir(folder.c_str());
  }
  std::string folder, path;
};

const std::string &ReportPath() {
  static const ReportFolder report;
  return report.path;
}

void Store(const std::string &text) {
  FILE *file = std::fopen(ReportPath().c_str(), "wb");
  if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
    std::abort();
}

// False when the step raised, whatever it raised: a conversion reports
// that as its failure. An error text raised is kept in `why`.
template <class Step> bool Guarded(Step &&step, std::string *why = nullptr) {
  try {
    step();
  } catch (const CString &text) {
    if (why) why->assign(text, text.GetLength());
    return false;
  } catch (CMDCException *e) {
    delete e;
    return false;
  } catch (CException *e) {
    e->Delete();
    return false;
  } catch (...) {
    return false;
  }
  return true;
}

// A document loaded from the text, null when the loader refuses it. The
// cube is given, as zrconvert --cube gives it.
std::unique_ptr<CMainDoc> Load(const std::string &text) {
  Store(text);
  auto doc = std::make_unique<CMainDoc>();
  doc->GetSession().SetConnectString("sales");
  if (!Guarded([&] { doc->LoadReport(ReportPath().c_str()); })) return nullptr;
  return doc;
}

// What a loaded document writes. A document that loaded must write: a
// write that fails is a finding, as a crash is.
std::string Save(CMainDoc &doc, const char *what) {
  std::string out, why;
  bool written = false;
  if (!Guarded(
          [&] {
            CString text;
            written = doc.SaveToString(text) != 0;
            out.assign(text, text.GetLength());
          },
          &why) ||
      !written) {
    std::fprintf(stderr, "%s does not write: %s\n", what, why.c_str());
    std::abort();
  }
  return out;
}

// The reader trims a name of all six C blanks, form feed and vertical tab
// included, though only four of them end a name.
bool TrimmedBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string Name(const std::string &t, size_t from, size_t to) {
  while (from < to && TrimmedBlank(t[from])) ++from;
  while (to > from && TrimmedBlank(t[to - 1])) --to;
  return t.substr(from, to - from);
}

// Every start tag met by its own end tag, with tags cut where the reader
// cuts them (a tag ends at its first '>'); comments, CDATA sections,
// declarations and instructions stand alone. Everything from the first
// "<?xml" on is the report; the declaration may stay open or close with
// "</xml>", after which nothing is read.
bool WellFormed(const std::string &t) {
  size_t i = t.find("<?xml");
  if (i == std::string::npos) return false;
  size_t end = t.find('>', i + 1);
  if (end == std::string::npos) return false;
  std::vector<std::string> open{"xml"};
  i = end + 1;
  while ((i = t.find('<', i)) != std::string::npos) {
    if (t.compare(i + 1, 3, "!--") == 0) {
      end = t.find("-->", i + 1);
      if (end == std::string::npos) return false;
      i = end + 3;
      continue;
    }
    if (t.compare(i + 1, 8, "![CDATA[") == 0) {
      end = t.find("]]>", i + 1);
      while (end != std::string::npos && t.compare(end + 3, 3, "]]>") == 0) end = t.find("]]>", end + 6);
      if (end == std::string::npos) return false;
      i = end + 3;
      continue;
    }
    end = t.find('>', i + 1);
    if (end == std::string::npos) return false;
    const size_t blank = t.find_first_of(" \t\r\n", i + 1);
    const bool plain = blank == std::string::npos || blank > end;
    std::string name = Name(t, i + 1, plain ? end : blank);
    const char first = name.empty() ? '\0' : name[0];
    if (first == '?' || first == '!') {
      i = end + 1;
      continue;
    }
    if (first == '/') {
      if (open.empty() || Name(name, 1, name.size()) != open.back()) return false;
      open.pop_back();
      if (open.empty()) return true;  // the declaration closed: the rest is not read
    } else {
      bool selfClosed = t[end - 1] == '/';
      if (plain && selfClosed) name.pop_back();
      if (!selfClosed) open.push_back(name);
    }
    i = end + 1;
  }
  return open.size() == 1;
}

void TestOne(const std::string &input) {
  std::unique_ptr<CMainDoc> doc = Load(input);
  if (!doc) return;
  if (!WellFormed(input)) {
    std::fprintf(stderr, "the loader accepted a report that is not well formed\n");
    std::abort();
  }
  // As read: what is written loads again, and a report we wrote comes back
  // the same. Rewrites the writers make on their own are allowed for: the
  // format ids are numbered afresh on every write and may take two writes
  // to settle, and the query list comes out reversed on every write (the
  // query map's iteration order); so the third and the fifth writes are
  // compared.
  std::string written[5];
  std::unique_ptr<CMainDoc> again = std::move(doc);
  for (std::string &text : written) {
    text = Save(*again, "a loaded report");
    if (!(again = Load(text))) {
      std::fprintf(stderr, "a written report does not load again:\n%s\n", text.c_str());
      std::abort();
    }
  }
  if (written[2] != written[4]) {
    std::fprintf(stderr, "a written report writes differently:\n%s\n---\n%s\n", written[2].c_str(),
                 written[4].c_str());
    std::abort();
  }
  // Switched to the other mode, as a conversion writes it: it loads again.
  int toggled = 1;
  if (!Guarded([&] {
        again->Refresh(0);
        toggled = again->ToggleReportMode();
      }) ||
      !toggled)
    return;
  written[0] = Save(*again, "a converted report");
  if (!Load(written[0])) {
    std::fprintf(stderr, "a converted report does not load again:\n%s\n", written[0].c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input = fuzz::WithChains(std::string(reinterpret_cast<const char *>(data), size));
  fuzz::OnStackOf(fuzz::kReadingStack, [&] { TestOne(input); });
  return 0;
}
