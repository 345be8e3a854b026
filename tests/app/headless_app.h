#pragma once
// A headless app on a fresh data directory, driven by script lines, for tests of whole user
// journeys: Monday 6 January 2025 09:00 on the virtual clock, seed 1, a quiet log.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/script.h"
#include "app/session.h"
#include "temp_dir.h"

namespace kinwell::test {

struct HeadlessDir : TempDir {
  HeadlessDir() : TempDir("kinwell-app") {}
  std::string Data() const { return Sub("data"); }
};

// A second connection to the app's store, as another program would hold it.
using StoreAside = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
inline StoreAside OpenStoreAside(const HeadlessDir& dir) {
  sqlite3* db = nullptr;
  sqlite3_open((dir.path / "data" / "prefs.sqlite3").c_str(), &db);
  return StoreAside(db, sqlite3_close);
}
inline int Exec(const StoreAside& db, const char* sql) {
  return sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr);
}

inline app::SessionOptions HeadlessOptions(const HeadlessDir& dir) {
  app::SessionOptions o;
  o.dataDir = dir.Data();
  o.virtualClock = true;
  o.clockStart = engine::DateTime(2025, 1, 6, 9, 0, 0);
  o.logToStderr = false;
  o.waitForWorkers = true;
  o.seed = 1;
  return o;
}

struct ScriptRun {
  std::string out;
  int status;
};
inline ScriptRun RunLines(app::Session& s, const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out;
  const int status = app::RunScript(s, in, out);
  return {out.str(), status};
}

// The live controller a script names (`UI_NameTask`, `TaskListViewItem#0`), or null.
template <class T>
T* Controller(app::Session& s, const std::string& object) {
  auto t = app::ResolveTarget(s, object);
  return t ? static_cast<T*>(t->self) : nullptr;
}

}  // namespace kinwell::test
