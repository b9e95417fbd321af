#pragma once

#include <utility>

namespace zel {

// Runs a function when the scope ends, on every path (errors included).
template <class F> class ScopeExit
{
  public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    F f_;
};

} // namespace zel
