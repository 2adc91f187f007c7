// Sets or clears an environment variable for the life of a scope and puts
// the previous value back afterwards.
#pragma once

#include <cstdlib>
#include <string>

class ScopedEnv {
public:
  // value null: the variable is cleared.
  ScopedEnv(const char *name, const char *value) : name_(name) {
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(had_ ? old_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

  void Set(const char *value) {
    if (value) ::setenv(name_.c_str(), value, 1); else ::unsetenv(name_.c_str());
    ::tzset();  // TZ is one of the variables the tests switch
  }

private:
  std::string name_, old_;
  bool had_ = false;
};
