// Categories below the roots of the sample cube through the entry points:
// children, parents and the Brands path, lookups of codes from a client,
// and the marshalled calls through the hidden window with requests that
// arrive while another runs.
#include <algorithm>
#include <cstring>

#include "XpCache.h"
#include "XpError.h"
#include "XpWindow.h"
#include "xpopen.h"

namespace xp::testing {
namespace {

constexpr char kSales[] = "Express;Personal Express (local);sales";

class Navigation : public OpenFixture {
 protected:
  void Open(const std::string &settings = "") {
    Start(settings);
    c_ = OpenFixture::Open(kSales);
    ASSERT_NE(c_, 0) << Explain() << Log();
  }
  uint32_t Root(uint32_t dimension) {
    ZRDS_DIMENSION d{};
    EXPECT_EQ(zrdsxpGetDimension(handle_, c_, dimension, &d), 0);
    return d.rootCategoryId;
  }
  ZRDS_CATEGORY Find(uint32_t dimension, const std::string &code) {
    ZRDS_CATEGORY c{};
    EXPECT_EQ(zrdsxpFindCategory(handle_, c_, dimension, code.c_str(), &c), 0) << code << " " << Explain();
    return c;
  }
  // The names of a category's children or parents, through the entry point.
  std::vector<std::string> Relatives(uint32_t id, bool children, bool rollup) {
    uint32_t ids[64] = {};
    uint16_t count = 0;
    const uint16_t r = children ? zrdsxpGetChildren(handle_, c_, id, ids, 64, rollup ? 1 : 0, &count)
                                : zrdsxpGetParents(handle_, c_, id, ids, 64, rollup ? 1 : 0, &count);
    EXPECT_EQ(r, 0) << Explain();
    std::vector<std::string> names;
    for (uint16_t i = 0; i < count && i < 64; ++i) names.push_back(Text(c_, ids[i]));
    return names;
  }
  uint16_t c_ = 0;
};

using Names = std::vector<std::string>;

TEST_F(Navigation, ChildrenParentsAndTheBrandsPath) {
  Open();
  const uint32_t time = Root(2);
  EXPECT_EQ(Relatives(time, true, true), (Names{"YEAR:2024", "YEAR:2025"}));
  EXPECT_EQ(Relatives(time, true, false), Names{});
  const ZRDS_CATEGORY q3 = Find(2, "QUARTER:2024 Q3");
  EXPECT_EQ(q3.childCount, 3);
  EXPECT_EQ(q3.dimensionId, 2u);
  ZRDS_CATEGORY root{};
  ASSERT_EQ(zrdsxpGetCategory(handle_, c_, time, &root), 0);
  EXPECT_EQ(root.status & 1u, 1u) << "the time root";
  EXPECT_EQ((std::vector<int>{root.childCount, root.stepchildCount, root.parentCount}), (std::vector<int>{2, 0, 0}));
  EXPECT_EQ(Relatives(q3.id, true, true), (Names{"MONTH:Jul 2024", "MONTH:Aug 2024", "MONTH:Sep 2024"}));
  EXPECT_EQ(Relatives(q3.id, false, true), Names{"YEAR:2024"});
  EXPECT_EQ(Relatives(Find(2, "YEAR:2024").id, false, true), Names{"TIME"});
  // The alternate relation YEAR.MONTH: a pseudo-category per year.
  const ZRDS_CATEGORY jan = Find(2, "MONTH:Jan 2024");
  EXPECT_EQ((std::vector<int>{jan.childCount, jan.stepchildCount, jan.parentCount, jan.stepparentCount}),
            (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(Relatives(jan.id, false, false), Names{"YEAR^MONTH:2024"});
  const ZRDS_CATEGORY byMonth = Find(2, "YEAR^MONTH:2024");
  EXPECT_EQ(Text(c_, byMonth.id, 1), "By MONTH");
  EXPECT_EQ(byMonth.stepchildCount, 12);
  EXPECT_EQ(Relatives(byMonth.id, true, false).size(), 12u);
  EXPECT_EQ(Relatives(byMonth.id, false, false), Names{"YEAR:2024"});

  // Products: LINE on the drill path, the brand groups beside it.
  const uint32_t products = Root(3);
  EXPECT_EQ(Relatives(products, true, true), (Names{"LINE:Bikes", "LINE:Parts", "LINE:Apparel"}));
  EXPECT_EQ(Relatives(products, true, false), Names{"BRAND_GROUP:Brands"});
  const ZRDS_CATEGORY norvik = Find(3, "BRAND:Norvik");
  const Names byProduct = Relatives(norvik.id, true, false);
  ASSERT_EQ(byProduct, Names{"BRAND^PRODUCT:Norvik"});
  const ZRDS_CATEGORY pseudo = Find(3, "BRAND^PRODUCT:Norvik");
  EXPECT_EQ(Text(c_, pseudo.id, 1), "By PRODUCT");
  const Names norvikProducts = Relatives(pseudo.id, true, false);
  EXPECT_EQ(norvikProducts.size(), pseudo.stepchildCount);
  EXPECT_FALSE(norvikProducts.empty());
  for (const std::string &p : norvikProducts) {
    EXPECT_EQ(p.rfind("PRODUCT:", 0), 0u) << p;
    EXPECT_EQ(Relatives(Find(3, p).id, false, false), Names{"BRAND^PRODUCT:Norvik"}) << p;
  }
  EXPECT_EQ(Relatives(pseudo.id, false, false), Names{"BRAND:Norvik"});

  // Measures: children of the measures root, whose parent they name.
  const uint32_t all = Root(6);
  EXPECT_EQ(Relatives(all, true, true), (Names{"REVENUE", "COST", "QUANTITY", "MARGIN", "MARGIN_PCT"}));
  EXPECT_EQ(Relatives(256, false, true), Names{"ALLDATA"});

  // A buffer of one id gets that id and no 0 after it.
  uint32_t ids[2] = {0, 0xFFFFFFFF};
  uint16_t count = 0;
  ASSERT_EQ(zrdsxpGetChildren(handle_, c_, time, ids, 1, 1, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Text(c_, ids[0]), "YEAR:2024");
  EXPECT_EQ(ids[1], 0xFFFFFFFF);
  // Counts alone, without a buffer.
  ASSERT_EQ(zrdsxpGetChildren(handle_, c_, q3.id, nullptr, 0, 1, &count), 0);
  EXPECT_EQ(count, 3);

  // A category whose first parent is itself answers no parent.
  CategoryRec *r = nullptr;
  ASSERT_EQ(zrdsxpGetXpCategory(Block(), q3.id, &r), 0);
  r->parents[0] = q3.id;
  ids[0] = 7;
  ASSERT_EQ(zrdsxpGetParents(handle_, c_, q3.id, ids, 2, 1, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ids[0], 0u);
  EXPECT_NE(Log().find("\t\t*I* A self-referenceing category detected: \"QUARTER:2024 Q3\"\n"), std::string::npos);
  // Ids of no category.
  EXPECT_EQ(zrdsxpGetChildren(handle_, c_, 9999, ids, 2, 1, &count), 3);
  EXPECT_EQ(Error(), 911);
  EXPECT_EQ(zrdsxpGetParents(handle_, c_, 3, ids, 2, 1, &count), 3);
  EXPECT_EQ(Error(), 912);
}

TEST_F(Navigation, LookupsOfClientCodes) {
  Open();
  // Europe's countries first, then a lookup that needs the whole dimension.
  const Names europe = Relatives(Find(4, "REGION:Europe").id, true, true);
  ASSERT_EQ(europe.size(), 5u);
  const uint32_t france = Find(4, "COUNTRY:France").id;
  const DWORD before = XpCurrentDatabase(Block())->lastCategoryId;
  Commands().clear();
  const ZRDS_CATEGORY japan = Find(4, "COUNTRY:Japan");
  EXPECT_EQ(CountCommands("limit COUNTRY"), 1u);
  EXPECT_EQ(Commands()[0], "limit COUNTRY to all; fetch convert(COUNTRY text)");
  EXPECT_EQ(XpCurrentDatabase(Block())->lastCategoryId - before, 5u) << "only the five missing countries are made";
  EXPECT_GT(japan.id, before);
  EXPECT_EQ(Find(4, "COUNTRY:France").id, france);

  struct Miss {
    uint32_t dimension;
    const char *code;
    uint16_t status, error;
    bool sends;
  } misses[] = {
      {4, "NOWHERE:x", 2, 930, false},         // not an Express dimension
      {2, "COUNTRY:Japan", 3, 911, false},     // a category of another dimension
      {2, "COUNTRY:Atlantis", 2, 930, false},  // a dimension of another reporting dimension
      {4, "NOWHERE^COUNTRY:x", 2, 930, false},
      {4, "COUNTRY:Atlantis", 2, 930, true},
      {3, "PRODUCT:O'Brien ]; limit", 2, 930, true},
      {2, "QUARTER^MONTH:2024 Q1", 2, 930, false},  // no alternate relation joins them
  };
  for (const Miss &m : misses) {
    Commands().clear();
    ZRDS_CATEGORY c{};
    EXPECT_EQ(zrdsxpFindCategory(handle_, c_, m.dimension, m.code, &c), m.status) << m.code;
    EXPECT_EQ(Error(), m.error) << m.code;
    EXPECT_EQ(!Commands().empty(), m.sends) << m.code;
    if (m.error == 930) EXPECT_NE(Explain().find(m.code), std::string::npos) << m.code;
    else Explain();
  }
  // Values travel quoted, their quotes doubled.
  Commands().clear();
  EXPECT_EQ(zrdsxpFindCategory(handle_, c_, 3, "BRAND^PRODUCT:O'Brien", nullptr), 3);
  ZRDS_CATEGORY c{};
  EXPECT_EQ(zrdsxpFindCategory(handle_, c_, 3, "BRAND^PRODUCT:O'Brien", &c), 3);
  EXPECT_EQ(Error(), 912);
  EXPECT_EQ(Commands(), Names{"fetch convert(isvalue(BRAND 'O''Brien') integer)"});
  EXPECT_NE(Log().find("\t\t*E* LoadCategories: invalid pseudo-category\n"), std::string::npos);
}

// The Personal Express folder the build installs lists the sample
// database, which then opens under the name listed.
TEST_F(Navigation, CategoryCachesGrowReportedAndRefuseDuplicates) {
  // Caches of four entries that grow by eight: each growth is reported with
  // the cache's statistics before it.
  Open("InitialCacheSize=4\nCacheResizeIncrement=8");
  const ZRDS_CATEGORY japan = Find(4, "COUNTRY:Japan");
  const std::string log = Log();
  // A category record is held whole in its cache.
  for (const auto &[name, recordLength] :
       {std::pair<std::string, size_t>{"Category Record", sizeof(CategoryRec)}, {"Category Id", 4}})
    EXPECT_NE(log.find("*I* Increasing " + name + " cache size by 8 entries to 12 entries\n" + name +
                       " Cache statistics (prior to resize):\n\t  record length:   " +
                       std::string(8 - std::to_string(recordLength).size(), ' ') + std::to_string(recordLength) +
                       "\n\t  max # slots:         1021\n\t  max # entries:          4\n"
                       "\t  # entries:              4\n\n"),
              std::string::npos)
        << name << "\n" << log;
  EXPECT_NE(log.find("*I* Increasing Category Id cache size by 8 entries to 20 entries\n"), std::string::npos);

  // A new category under an id another one has: a duplicate key (928).
  CategoryRec *record = nullptr;
  ASSERT_EQ(zrdsxpGetXpCategory(Block(), japan.id, &record), 0);
  const WORD node = record->node;
  DWORD id = japan.id;
  EXPECT_EQ(zrdsxpNewCategory(Block(), 4, kCatValue, node, 0, "Atlantis", &id), 3);
  EXPECT_EQ(Error(), 928) << Explain();

  // Full caches that cannot grow fail the insert and record nothing more.
  DatabaseEntry *db = XpCurrentDatabase(Block());
  for (XpCache *cache : {db->categoryIds, db->categoryRecords}) cache->capacity = cache->entryCount;
  const DWORD increment = XpGlobals().cacheResizeIncrement;
  XpGlobals().cacheResizeIncrement = 0xFFFFFFFF;
  Block()->error.message = 0;
  id = 0;
  EXPECT_EQ(zrdsxpNewCategory(Block(), 4, kCatValue, node, 0, "Lemuria", &id), 3);
  EXPECT_EQ(Error(), 0) << Explain();
  XpGlobals().cacheResizeIncrement = increment;
}

TEST_F(Navigation, InstalledPersonalExpressListsTheSampleDatabase) {
  setenv("ZRDS_CUBE_PATH", XP_CUBE_DIR, 1);
  unsetenv("PCXPATH");
  Start(std::string("PCXWIN=") + XP_PCXWIN_DIR);
  char list[1024] = "";
  ASSERT_EQ(zrdsxpGetDBMSList(handle_, nullptr, "c", "Personal Express (local)", list, sizeof list), 0);
  const std::string listed = list;
  EXPECT_EQ(listed, std::string(XP_CUBE_DIR) + "/express\\sales.db");
  c_ = OpenFixture::Open("Express;Personal Express (local);" + listed);
  ASSERT_NE(c_, 0) << Explain() << Log();
  EXPECT_EQ(Text(c_, Root(3)), "PRODUCTS");
}

// The hidden window: requests numbered by the driver's counter, answered
// in order; requests posted while one runs are saved and run after it.
class Marshal : public Navigation {
 protected:
  static XpRequest Request(XpDriver *driver, uint16_t connection, uint32_t id, DWORD *ids) {
    XpRequest r{};
    r.driver = driver;
    r.connection = connection;
    r.id = id;
    r.ids = ids;
    r.maximum = 8;
    r.rollup = 1;
    return r;
  }
  // Pumps the thread's messages, noting every answer of the hidden window.
  std::vector<std::pair<UINT, WPARAM>> Pump() {
    std::vector<std::pair<UINT, WPARAM>> answers;
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.hwnd == Block()->hiddenWindow && (m.message & 1) != 0) answers.emplace_back(m.message, m.wParam);
      else DispatchMessageA(&m);
    }
    return answers;
  }
  // Dispatches the requests waiting in the queue, kind by kind, as a
  // server's call would while it runs; answers stay queued.
  static void DispatchRequests() {
    MSG m{};
    for (UINT request : {kReqGetCategory, kReqFindCategory, kReqGetChildren, kReqGetParents, kReqFlushQueries})
      while (PeekMessageA(&m, nullptr, request, request, PM_REMOVE)) DispatchMessageA(&m);
  }
};

TEST_F(Marshal, RequestsArrivingDuringAnotherAreAnsweredAfterItInOrder) {
  Open("LocalSnapiSync=1");
  ASSERT_NE(Block()->hiddenWindow, nullptr);
  const uint32_t time = Root(2);
  ZRDS_CATEGORY category{};
  WORD count = 0;
  DWORD ids[8] = {};
  XpRequest first = Request(Block(), c_, time, nullptr);
  first.record = &category;
  XpRequest second = Request(Block(), c_, time, ids);
  second.count = &count;
  HWND window = Block()->hiddenWindow;
  snapi::test::TestHooks().duringNextExecute = [&] {
    PostMessageA(window, kReqGetCategory, 100, reinterpret_cast<LPARAM>(&first));
    PostMessageA(window, kReqGetChildren, 101, reinterpret_cast<LPARAM>(&second));
    DispatchRequests();
    EXPECT_EQ(XpSavedRequestCount(), 2);
  };
  const ZRDS_CATEGORY online = Find(5, "CHANNEL:Online");
  EXPECT_NE(online.id, 0u);
  EXPECT_EQ(XpSavedRequestCount(), 0);
  EXPECT_EQ(Pump(), (std::vector<std::pair<UINT, WPARAM>>{{6401, 100}, {6405, 101}}));
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(category.id, time);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(count, 2);
  const std::string log = Log();
  const size_t begin = log.find("FindCategoryL: begin request #");
  const size_t saved1 = log.find("\n\t\tFakeWindowProc: GetCategory " + std::to_string(time) + " while busy (saved as #1)\n");
  const size_t saved2 = log.find("\n\t\tFakeWindowProc: GetChildren while busy (saved as #2)\n");
  const size_t end = log.find("FindCategoryL: end request #");
  const size_t run1 = log.find("\n\t\tFakeWindowProc: GetCategory while not busy (request #100)...\n");
  const size_t run2 = log.find("\n\t\tFakeWindowProc: GetChildren while not busy (request #101)...\n");
  ASSERT_NE(run2, std::string::npos) << log;
  EXPECT_TRUE(begin < saved1 && saved1 < saved2 && saved2 < end && end < run1 && run1 < run2) << log;
}

TEST_F(Marshal, NestedWaitsGetTheirOwnAnswers) {
  Open("LocalSnapiSync=1");
  static void *handle = nullptr;
  static uint16_t connection = 0;
  static ZRDS_CATEGORY inner{};
  static uint16_t innerStatus = 99;
  handle = handle_;
  connection = c_;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER + 1)
      innerStatus = zrdsxpFindCategory(handle, connection, 4, "REGION:Asia Pacific", &inner);
    return DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "xp nested";
  RegisterClassA(&wc);
  HWND client = CreateWindowA("xp nested", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(client, nullptr);
  PostMessageA(client, WM_USER + 1, 0, 0);
  const WORD outerNumber = Block()->requestCounter;
  const ZRDS_CATEGORY outer = Find(5, "CHANNEL:Retail");
  EXPECT_EQ(Text(c_, outer.id), "CHANNEL:Retail");
  EXPECT_EQ(innerStatus, 0);
  EXPECT_EQ(Text(c_, inner.id), "REGION:Asia Pacific");
  EXPECT_NE(Log().find("\t\tFindCategoryL: not mine " + std::to_string(outerNumber) + " != " +
                       std::to_string(outerNumber + 1) + "\n"),
            std::string::npos);
  EXPECT_TRUE(Pump().empty()) << "no answer is left behind";
  DestroyWindow(client);

  // Beyond the hundred saved requests the next is answered at once, failed.
  std::vector<XpRequest> blocks(101, Request(Block(), c_, Root(2), nullptr));
  std::vector<ZRDS_CATEGORY> records(101);
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i].record = &records[i];
  HWND window = Block()->hiddenWindow;
  snapi::test::TestHooks().duringNextExecute = [&] {
    for (size_t i = 0; i < blocks.size(); ++i)
      PostMessageA(window, kReqGetCategory, 1000 + i, reinterpret_cast<LPARAM>(&blocks[i]));
    DispatchRequests();
  };
  Find(4, "COUNTRY:Spain");
  EXPECT_EQ(blocks[100].status, 3);
  EXPECT_NE(Log().find("\n\t\t*E* FakeWindowProc: GetCategory too many saved messages"), std::string::npos);
  // Its answer went by while the driver waited for its own; the saved
  // ones follow in their order.
  const auto answers = Pump();
  ASSERT_EQ(answers.size(), 100u);
  for (size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(answers[i].second, 1000 + i);
    EXPECT_EQ(blocks[i].status, 0);
  }
}

}  // namespace
}  // namespace xp::testing
