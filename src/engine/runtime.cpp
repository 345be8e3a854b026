/*
 * Holds the installed runtime as a plain global pointer without owning it, so the Runtime must
 * outlive its installation.
 */
#include "engine/runtime.h"

#include <cstdio>
#include <cstdlib>

namespace kinwell::engine {
namespace {
Runtime* g_runtime = nullptr;
}

Runtime& Runtime::Current() {
  if (!g_runtime) {
    std::fputs("kinwell: no runtime installed\n", stderr);
    std::abort();
  }
  return *g_runtime;
}

Runtime* Runtime::TryCurrent() { return g_runtime; }
void Runtime::Install(Runtime* rt) { g_runtime = rt; }

}  // namespace kinwell::engine
