// Set-up of the entity-model tests: the sample cube (or a copy changed by
// SQL) opened through a session, and the entity store, loader, collection
// factory and dimension list of one datagrid, on a private heap of their own.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EntityStore.h"
#include "ZRByteStream.h"
#include "ZRServerAPI.h"
#include "zrds32_test.h"

namespace entity_test {

inline std::filesystem::path ProgramDir() {
  char path[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::filesystem::path(std::string(path, size_t(n))).parent_path() : std::filesystem::current_path();
}

// A copy of the sample cube, changed by an SQL script, alone on the cube
// search path while it lives.
class CubeVariant {
 public:
  explicit CubeVariant(const std::string &sql) {
    m_dir = std::filesystem::temp_directory_path() / ("vq-entity-" + std::to_string(getpid()));
    std::filesystem::create_directories(m_dir);
    std::filesystem::copy_file(ProgramDir() / "data/cubes/sales.mdc", m_dir / "variant.mdc",
                               std::filesystem::copy_options::overwrite_existing);
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open((m_dir / "variant.mdc").c_str(), &db), SQLITE_OK);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    if (const char *old = std::getenv("ZRDS_CUBE_PATH")) m_old = old, m_hadOld = true;
    setenv("ZRDS_CUBE_PATH", m_dir.string().c_str(), 1);
  }
  ~CubeVariant() {
    if (m_hadOld)
      setenv("ZRDS_CUBE_PATH", m_old.c_str(), 1);
    else
      unsetenv("ZRDS_CUBE_PATH");
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  CubeVariant(const CubeVariant &) = delete;
  CubeVariant &operator=(const CubeVariant &) = delete;

 private:
  std::filesystem::path m_dir;
  std::string m_old;
  bool m_hadOld = false;
};

// The datagrid's part of the entity model, torn down as the datagrid does:
// proxies, loader and store first, the heap last.
class EntityModel {
 public:
  explicit EntityModel(const char *cube = "sales") {
    CZRServerAPI::StartClient();
    m_session.reset(new CZRServerAPI);
    m_session->SetConnectString(cube);
    try {
      m_session->Open();
    } catch (CMDCException *e) {
      delete e;
      ADD_FAILURE() << "the cube " << cube << " did not open";
      return;
    }
    m_initResult = loader.Init(&store, &factory, &dimensions, m_session.get());
  }
  ~EntityModel() {
    // The datagrid frees the currencies' formatters before its heap goes.
    if (CCurrencyCollection *pCurrencies = loader.GetCurrencies())
      for (int i = 0; i < pCurrencies->GetCount(); ++i)
        if (auto *pCurrency = static_cast<CCurrency *>(pCurrencies->GetAt(i, FALSE))) pCurrency->FreeFormatter();
  }
  EntityModel(const EntityModel &) = delete;
  EntityModel &operator=(const EntityModel &) = delete;

  CZRServerAPI &Session() { return *m_session; }
  LONG InitResult() const { return m_initResult; }

  // The id of a category found by name in a dimension.
  DWORD CategoryId(DWORD dimensionId, const char *name) {
    LONG id = m_session->FindCategory(dimensionId, name);
    EXPECT_GT(id, 0) << name;
    return DWORD(id);
  }

 private:
  struct HeapOwner {
    CPrivateHeap heap;
    ~HeapOwner() { heap.Destroy(); }
  };
  struct SessionCloser {
    void operator()(CZRServerAPI *p) const {
      p->Close();
      delete p;
    }
  };

  HeapOwner m_heapOwner;
  std::unique_ptr<CZRServerAPI, SessionCloser> m_session;
  LONG m_initResult = -1;

 public:
  CEntityStore store{&m_heapOwner.heap, &loader};
  CEntityLoader loader;
  CEntityCollectionFactory factory{&store, &loader};
  CDimensionList dimensions;
};

// Every entity test starts and ends with clean call counters.
class EntityTest : public ::testing::Test {
 protected:
  void SetUp() override { zrdsTestReset(); }
  void TearDown() override { zrdsTestReset(); }
  static DWORD Calls(const char *function) { return zrdsTestCallCount(function); }
  // The meaningful bytes of a stream.
  static std::vector<BYTE> Bytes(const CZRByteStream &s) { return {s.GetData(), s.GetData() + s.GetLength()}; }
};

// Dimension ids of the sample cube.
constexpr DWORD kYears = 10, kProducts = 11, kRegions = 12, kChannels = 13, kMeasures = 14;

}  // namespace entity_test
