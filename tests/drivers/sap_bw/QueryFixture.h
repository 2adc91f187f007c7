// An open connection to a cube with its information loaded, members found by
// unique name, and a command object that stands between the driver and the
// provider: for the tests of cell queries and the zero check.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "OpenFixture.h"

namespace driver_test {

// Forwards to the connection's command object, counting the statements run;
// swaps one name for another in the statement when given one, to play a
// provider that answers what it was not asked.
class ForwardingCommand final : public vqole::ICommandText {
 public:
  explicit ForwardingCommand(vqole::ICommandText *inner, std::u16string from = {}, std::u16string to = {})
      : inner_(inner), from_(std::move(from)), to_(std::move(to)) {}
  HRESULT QueryInterface(vqole::REFIID iid, void **object) override { return inner_->QueryInterface(iid, object); }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Cancel() override { return inner_->Cancel(); }
  HRESULT Execute(vqole::IUnknown *outer, vqole::REFIID iid, vqole::DBPARAMS *params, vqole::DBROWCOUNT *rows,
                  vqole::IUnknown **result) override {
    ++executed;
    return inner_->Execute(outer, iid, params, rows, result);
  }
  HRESULT GetDBSession(vqole::REFIID iid, vqole::IUnknown **session) override {
    return inner_->GetDBSession(iid, session);
  }
  HRESULT GetCommandText(vqole::GUID *dialect, vqole::LPOLESTR *text) override {
    return inner_->GetCommandText(dialect, text);
  }
  HRESULT SetCommandText(vqole::REFGUID dialect, vqole::LPCOLESTR text) override {
    std::u16string t(text ? text : u"");
    for (size_t at = from_.empty() ? std::u16string::npos : t.find(from_); at != std::u16string::npos;
         at = t.find(from_, at + to_.size()))
      t.replace(at, from_.size(), to_);
    return inner_->SetCommandText(dialect, t.c_str());
  }
  int executed = 0;

 private:
  vqole::ICommandText *inner_;
  std::u16string from_, to_;
};

class QueryFixture : public OpenClose {
 protected:
  // Opens the cube and loads its information; `ini` is added to the
  // product ini file first.
  WORD OpenInfo(const std::string &name = kSales, const std::string &ini = "") {
    if (!ini.empty()) dir_.WriteIni("[Vorquay Server - oc]\nLogfile=" + dir_.File("bw.log") + "\n" + ini);
    WORD c = Open(name);
    EXPECT_NE(c, 0) << Error();
    ZRDS_INFO info{};
    EXPECT_EQ(zrdsplGetInfo(handle_, c, &info), ZRDS_OK) << Error();
    return c;
  }
  ZRDS_ID Dimension(WORD c, const std::string &name) {
    ZRDS_DIMENSION d{};
    EXPECT_EQ(zrdsplFindDimension(handle_, c, name.c_str(), &d), ZRDS_OK) << name;
    return d.id;
  }
  // A member by its unique name, in the dimension its first part names.
  ZRDS_ID Id(WORD c, const std::string &member) {
    std::string dim = member.substr(0, member.find("].") + 1);
    if (dim.find('.') != std::string::npos) dim = dim.substr(0, dim.find('.')) + "]";
    ZRDS_CATEGORY r{};
    EXPECT_EQ(zrdsplFindCategory(handle_, c, Dimension(c, dim), member.c_str(), &r), ZRDS_OK) << member;
    EXPECT_NE(r.id, 0u) << member;
    return r.id;
  }
};

}  // namespace driver_test
