#include "app/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <limits>
#include <thread>
#include <tuple>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/session.h"
#include "engine/workers.h"
#include "headless_app.h"
#include "served_app.h"

namespace kinwell::app::backup {
namespace {
namespace fs = std::filesystem;
using engine::HugLogRow;
using nlohmann::json;

std::string Store(const test::HeadlessDir& dir) {
  return (fs::path(dir.Data()) / "prefs.sqlite3").string();
}

// The directory has to be made first: SQLite creates an absent database file but not the folder
// around it.
std::unique_ptr<engine::PrefStore> OpenStore(const test::HeadlessDir& dir) {
  fs::create_directories(dir.Data());
  return engine::OpenSqlitePrefStore(Store(dir));
}

// The kind follows from the parent: with "ctask-9" the row is a "sub", with no parent it is
// "simple". The refusal cases below rely on this pairing when they take the parent away.
HugLogRow Hug(int64_t atMs, int32_t task, std::string label,
              std::optional<std::string> parent = std::nullopt) {
  HugLogRow r;
  r.atMs = atMs;
  r.taskId = task;
  r.kind = parent ? "sub" : "simple";
  r.parentId = std::move(parent);
  r.relationship = 3;
  r.label = std::move(label);
  r.avatar = 7;
  return r;
}

// Hug rows hold milliseconds. Dividing by 10'000 turns ticks of 100 ns into that unit.
const int64_t kJan6 = engine::DateTime(2025, 1, 6, 9, 0, 0).Ticks() / 10'000;

// A store with every kind of value people end up with: emoji and any script, floats that are
// not numbers, the extremes of an int, and a log with a sub-task hug.
void Fill(engine::PrefStore& s) {
  s.SetInt("TasksCount", 2);
  s.SetInt("Min", std::numeric_limits<int32_t>::min());
  // 0.1 has no exact binary form, so an export that writes too few digits would bring back a
  // different float.
  s.SetFloat("Endorphins", 0.1f);
  s.SetFloat("Broken", std::numeric_limits<float>::quiet_NaN());
  s.SetFloat("Far", -std::numeric_limits<float>::infinity());
  s.SetString("HugPersonLastLabel-Friend",
              "Ба́бушка 👵🏽 \u05e9\u05dc\u05d5\u05dd, \"quoted\"\n");
  s.SetString("Empty", "");
  s.AppendHug(Hug(kJan6, 1, "Mom 💜"));
  // 1234 ms after the first row is 09:00:01.234, so a log time written in whole seconds would not
  // survive the round trip.
  s.AppendHug(Hug(kJan6 + 1234, 5, "数学の先生", "ctask-9"));
}

// The export time is fixed, so two documents differ only when the stores do.
std::string Document(engine::PrefStore& s) { return Serialize(Collect(s), "2025-01-06 10:00:00"); }

// The same document as version 1 wrote it: each hug an object of named fields.
json AsVersion1(json doc) {
  doc["version"] = 1;
  for (auto& hug : doc["hugLog"]) {
    json named = json::object();
    for (size_t c = 0; c < std::size(kHugColumns); ++c) named[kHugColumns[c]] = hug[c];
    hug = std::move(named);
  }
  return doc;
}

void WriteFile(const fs::path& p, const std::string& text) {
  // The temporary stream is closed at the end of the statement, so the whole text is on disk
  // before anyone reads it. Binary mode keeps the bytes as given.
  std::ofstream(p, std::ios::binary) << text;
}

TEST(Backup, ExportThenImportGivesTheSameStoreAndLog) {
  test::HeadlessDir from, to;
  std::string doc;
  {
    auto a = OpenStore(from);
    Fill(*a);
    doc = Document(*a);
  }
  const fs::path file = from.path / "backup.json";
  WriteFile(file, doc);
  {
    // The target has something of its own that the import must replace, not merge.
    auto b = OpenStore(to);
    b->SetInt("OnlyHere", 1);
    b->AppendHug(Hug(kJan6, 99, "gone"));
  }
  ASSERT_EQ(ImportCommand(to.Data(), file.string()), 0);
  auto a = OpenStore(from);
  auto b = OpenStore(to);
  // Comparing text also works for the NaN, which as a float is unequal even to itself.
  EXPECT_EQ(Document(*b), doc);  // every value and log row, floats bit for bit
  EXPECT_FALSE(b->HasKey("OnlyHere"));
  ASSERT_EQ(b->AllHugs().size(), 2u);
  EXPECT_EQ(b->AllHugs()[1].parentId, std::optional<std::string>("ctask-9"));
  EXPECT_TRUE(std::isnan(b->GetFloat("Broken", 0)));
  // The old store is kept beside the new one, whole.
  int kept = 0;
  for (const auto& e : fs::directory_iterator(to.Data())) {
    // rfind from position 0 can match only at the start, so this is a prefix test; whatever
    // follows the prefix in the name is left open.
    if (e.path().filename().string().rfind("prefs.sqlite3.before-import-", 0) != 0) continue;
    ++kept;
    auto old = engine::OpenSqlitePrefStore(e.path().string());
    EXPECT_EQ(old->GetInt("OnlyHere", 0), 1);
    EXPECT_EQ(old->AllHugs().size(), 1u);
  }
  EXPECT_EQ(kept, 1);
}

TEST(Backup, BadFilesAreRefusedWithOneLineAndChangeNothing) {
  test::HeadlessDir dir;
  json good, rows;
  {
    auto s = OpenStore(dir);
    Fill(*s);
    rows = json::parse(Document(*s));
    // Most cases edit a version 1 file, which is still read; the last few a version 2 one.
    good = AsVersion1(rows);
  }
  const std::string before = Document(*OpenStore(dir));
  auto with = [&](auto change) {
    json j = good;
    change(j);
    return j.dump();
  };
  const std::string text = good.dump();
  // A version 1 file imports as its version 2 export does.
  {
    auto fromOld = Parse(text);
    ASSERT_TRUE(fromOld) << fromOld.error();
    EXPECT_EQ(json::parse(Serialize(*fromOld, "2025-01-06 10:00:00")), rows);
  }
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  // A simple task at 2/100000 and a complex one of two sub-tasks, every key in place; `change`
  // edits them as key -> value before they are added to the backup.
  auto withTask = [&](auto change) {
    json t = {{"TasksStored", "1"},
              {"ComplexTasksStored", "CTask_1"},
              {"ComplexTaskComponents_CTask_1", "101,102"},
              {"CTask_1-C_taskStartTime", "01/06/2025 09:00:00"},
              {"CTask_1-C_taskExpirationTime", "01/10/2025 23:59:00"},
              {"CTask_1-C_taskName", ""},
              {"CurrentLevel", 2},
              {"CurrentDifficulty", 3},
              {"CurrentExperienceMultiplier", 1.5}};
    for (const auto& [id, hugs, total] : {std::tuple{1, 2, 100000}, {101, 0, 1}, {102, 3, 3}}) {
      const std::string k = std::to_string(id) + "-";
      t[k + "hugPersonRaw"] = "Mom|Léa 💜|1";
      t[k + "taskStartTime"] = "01/06/2025 09:00:00";
      t[k + "taskExpirationTime"] = "01/10/2025 23:59:00";
      t[k + "taskName"] = "";
      t[k + "taskCurrProgress"] = hugs;
      t[k + "taskTotalReqProgress"] = total;
      t[k + "taskNotifID"] = "-1|-1";
    }
    change(t);
    json j = good;
    for (const auto& [key, value] : t.items()) {
      const char* type = value.is_string() ? "text" : value.is_number_integer() ? "int" : "float";
      j["prefs"].push_back({{"key", key}, {"type", type}, {"value", value}});
    }
    return j.dump();
  };
  struct Case {
    std::string name, file, problem;
  };
  const std::vector<Case> cases = {
      {"cut short", text.substr(0, text.size() / 2), "the file is cut short"},
      {"not json", "hello", "not valid JSON"},
      {"other json", "[1, 2]", "this is not a Kinwell backup"},
      {"newer version", with([](json& j) { j["version"] = 3; }),
       "backup version 3 is not supported (this kinwell reads versions 1 to 2)"},
      {"version 1 with hugs as lists", with([](json& j) { j["hugLog"][1] = {1}; }),
       "hugLog[1] is a list (a version 1 backup writes each hug as an object)"},
      {"unknown field", with([](json& j) { j["extra"] = 1; }), "unknown field 'extra'"},
      {"no prefs", with([](json& j) { j.erase("prefs"); }), "has no 'prefs'"},
      {"bad export date", with([](json& j) { j["exportedAt"] = "2025-02-30 10:00:00"; }),
       "'exportedAt' is not a date"},
      {"int too big", with([](json& j) {
         j["prefs"][0] = {{"key", "X"}, {"type", "int"}, {"value", 4294967296}};
       }),
       "prefs[0] (key 'X') 'value' is out of range"},
      {"type mismatch", with([](json& j) {
         j["prefs"][0] = {{"key", "X"}, {"type", "int"}, {"value", "3"}};
       }),
       "'value' is not a whole number"},
      {"unknown type", with([](json& j) { j["prefs"][0]["type"] = "bool"; }), "unknown type"},
      {"repeated key", with([](json& j) { j["prefs"][1]["key"] = j["prefs"][0]["key"]; }),
       "prefs[1] repeats the key"},
      {"control char key", with([](json& j) { j["prefs"][0]["key"] = "a\tb"; }),
       "control character"},
      {"bad hug date", with([](json& j) { j["hugLog"][0]["at"] = "yesterday"; }),
       "hugLog[0] 'at' is not a date"},
      {"hug from 1990", with([](json& j) { j["hugLog"][0]["at"] = "1990-01-01 00:00:00.000"; }),
       "'at' is out of range"},
      {"sub without parent", with([](json& j) { j["hugLog"][1]["parentId"] = nullptr; }),
       "without 'parentId'"},
      {"repeated hug id", with([](json& j) { j["hugLog"][1]["id"] = j["hugLog"][0]["id"]; }),
       "hugLog[1] repeats the id"},
      {"unknown kind", with([](json& j) { j["hugLog"][0]["kind"] = "kiss"; }), "'kind' is neither"},
      {"over 128 MB", std::string(kMaxBytes + 1, ' '), "larger than 128 MB"},
      // What a well-formed file may still get wrong.
      {"number past a double", replaced("\"version\":1}", "\"version\":1e400}"),
       "a number too large to read (at byte"},
      {"repeated field", replaced("\"version\":1}", "\"version\":1,\"version\":1}"),
       "the backup repeats the field 'version'"},
      {"repeated field in an entry", replaced("\"type\":", "\"key\":\"Y\",\"type\":"),
       "prefs[0] repeats the field 'key'"},
      {"a list for a value", with([](json& j) {
         j["prefs"][0]["value"] = {1, 2};
       }),
       "prefs[0] (key 'Broken') value is not a number"},
      {"prefs not a list", with([](json& j) {
         j["prefs"] = {{"a", 1}};
       }),
       "'prefs' is not a list"},
      {"nested past a backup", replaced("\"version\":1}", "\"version\":1,\"x\":[[[[[[[[1]]]]]]]]}"),
       "nests lists or objects more than 8 deep"},
      {"negative hugs", withTask([](json& t) { t["1-taskCurrProgress"] = -5; }),
       "key '1-taskCurrProgress' is -5, outside 0 to 100000"},
      {"more hugs than asked", withTask([](json& t) { t["102-taskCurrProgress"] = 4; }),
       "key '102-taskCurrProgress' is 4, outside 0 to 3"},
      {"a task asking none", withTask([](json& t) { t["1-taskTotalReqProgress"] = 0; }),
       "key '1-taskTotalReqProgress' is 0, outside 1 to"},
      {"listed without its keys", withTask([](json& t) { t["TasksStored"] = "1,3"; }),
       "task 3 is listed in 'TasksStored' but there is no key '3-hugPersonRaw'"},
      {"a field of the wrong type", withTask([](json& t) { t["1-taskCurrProgress"] = "2"; }),
       "key '1-taskCurrProgress' is text, not int"},
      {"complex task without sub-tasks",
       withTask([](json& t) { t["ComplexTaskComponents_CTask_1"] = ""; }),
       "complex task 'CTask_1' is listed in 'ComplexTasksStored' but "
       "'ComplexTaskComponents_CTask_1' names no sub-task"},
      {"sub-task without its keys", withTask([](json& t) { t.erase("102-taskName"); }),
       "task 102 is listed in 'ComplexTaskComponents_CTask_1' but there is no key '102-taskName'"},
      {"difficulty out of range", withTask([](json& t) { t["CurrentDifficulty"] = 7; }),
       "key 'CurrentDifficulty' is 7, outside 1 to 3"},
      {"level as text", withTask([](json& t) { t["CurrentLevel"] = "2"; }),
       "key 'CurrentLevel' is text, not int"},
      {"multiplier out of range", withTask([](json& t) { t["CurrentExperienceMultiplier"] = 9.5; }),
       "key 'CurrentExperienceMultiplier' is 9.5, outside 1 to 7"},
  };
  for (const auto& c : cases) {
    auto parsed = Parse(c.file);
    EXPECT_FALSE(parsed) << c.name;
    const std::string problem = parsed ? "" : parsed.error();
    const bool tooLarge = !parsed && parsed.failure().kind == kTooLarge;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(tooLarge, c.name == "over 128 MB") << c.name;
  }
  // Version 2: a hug is the list of its values, checked as the fields they stand for.
  auto withRow = [&](auto change) {
    json j = rows;
    change(j["hugLog"]);
    return j.dump();
  };
  const std::vector<Case> rowCases = {
      {"a value short", withRow([](json& h) { h[0].erase(7); }),
       "hugLog[0] has 7 values, not 8 (id, at, taskId, kind, parentId, relationship, label, "
       "avatar)"},
      {"bad date", withRow([](json& h) { h[0][1] = "yesterday"; }), "hugLog[0] 'at' is not a date"},
      {"sub without parent", withRow([](json& h) { h[1][4] = nullptr; }), "without 'parentId'"},
      {"repeated id", withRow([](json& h) { h[1][0] = h[0][0]; }), "hugLog[1] repeats the id"},
      {"a list for a label", withRow([](json& h) { h[0][6] = {1}; }), "'label' is not text"},
      {"an object among lists", withRow([](json& h) {
         h[1] = {{"id", 9}};
       }),
       "hugLog[1] is an object (a version 2 backup writes each hug as a list of its values)"},
  };
  for (const auto& c : rowCases) {
    auto parsed = Parse(c.file);
    EXPECT_FALSE(parsed) << c.name;
    EXPECT_NE(parsed.error().find(c.problem), std::string::npos)
        << c.name << ": " << parsed.error();
  }
  // The tasks above, whole and in range, are a good backup.
  auto whole = Parse(withTask([](json&) {}));
  EXPECT_TRUE(whole) << whole.error();
  // Through the command: exit 1, and the store is as it was, with no copy made.
  const fs::path file = dir.path / "bad.json";
  WriteFile(file, cases[3].file);
  EXPECT_EQ(ImportCommand(dir.Data(), file.string()), 1);
  EXPECT_EQ(Document(*OpenStore(dir)), before);
  for (const auto& e : fs::directory_iterator(dir.Data()))
    EXPECT_EQ(e.path().filename().string().find("before-import"), std::string::npos);
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A backup written into the data directory could replace the live store: any path there is
// refused, however it is spelt, and the store stays as it was.
TEST(Backup, ExportIsRefusedInsideTheDataDirectory) {
  test::HeadlessDir dir;
  Fill(*OpenStore(dir));
  const std::string before = ReadFile(Store(dir));
  fs::create_symlink(dir.Data(), dir.path / "link");
  for (const std::string& target : {Store(dir), (dir.path / "data" / "backups" / "b.json").string(),
                                    (dir.path / "data" / ".." / "data" / "prefs.sqlite3").string(),
                                    (dir.path / "link" / "prefs.sqlite3").string()}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExportCommand(dir.Data(), target), 1) << target;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is inside the data directory"),
              std::string::npos)
        << target;
  }
  EXPECT_EQ(ReadFile(Store(dir)), before);
  EXPECT_FALSE(fs::exists(dir.path / "data" / "backups" / "b.json"));
  // Beside it is fine.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExportCommand(dir.Data(), (dir.path / "data-backup.json").string()), 0);
  testing::internal::GetCapturedStderr();
}

// A rescue: the data directory cannot be written (a read-only mount) and a crashed run left
// its write-ahead log. The export holds everything, the log's commits too, and nothing in
// the directory is created or changed.
TEST(Backup, ExportWorksOnAReadOnlyDataDirectory) {
  test::HeadlessDir dir;
  const fs::path rescue = dir.path / "rescue";
  fs::create_directories(rescue);
  {
    auto s = OpenStore(dir);
    Fill(*s);
    s->SetInt("LastCommit", 7);
    // Copied while the store is open: its log is there, as after a crash.
    for (const char* part : {"", "-wal"})
      fs::copy_file(Store(dir) + part, rescue / (std::string("prefs.sqlite3") + part));
  }
  ASSERT_TRUE(fs::exists(rescue / "prefs.sqlite3-wal"));
  const std::string store = ReadFile(rescue / "prefs.sqlite3");
  const std::string wal = ReadFile(rescue / "prefs.sqlite3-wal");
  const fs::path out = dir.path / "out.json";
  const std::string exportCmd =
      fmt::format("'{}' export --data '{}' '{}'", KINWELL_BINARY, rescue.string(), out.string());
  std::string cmd;
  if (::geteuid() == 0) {
    // Root writes through any mode: a read-only bind mount in a mount namespace of its own.
    if (std::system("unshare -m true >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "running as root without mount namespaces (unshare -m): no read-only "
                      "directory to try";
    cmd = fmt::format("unshare -m sh -c \"mount --bind -o ro '{0}' '{0}' && {1}\"", rescue.string(),
                      exportCmd);
  } else {
    fs::permissions(rescue / "prefs.sqlite3", fs::perms::owner_read);
    fs::permissions(rescue / "prefs.sqlite3-wal", fs::perms::owner_read);
    fs::permissions(rescue, fs::perms::owner_read | fs::perms::owner_exec);
    cmd = exportCmd;
  }
  EXPECT_EQ(std::system((cmd + " 2>/dev/null").c_str()), 0) << cmd;
  fs::permissions(rescue, fs::perms::owner_all);
  auto contents = Parse(ReadFile(out));
  ASSERT_TRUE(contents) << contents.error();
  EXPECT_EQ(std::get<int32_t>(contents->prefs.at("LastCommit")), 7);
  EXPECT_EQ(contents->hugs.size(), 2u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(rescue)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"prefs.sqlite3", "prefs.sqlite3-wal"}));
  EXPECT_EQ(ReadFile(rescue / "prefs.sqlite3"), store);
  EXPECT_EQ(ReadFile(rescue / "prefs.sqlite3-wal"), wal);
}

// Files of 49 MiB shaped to cost the most to read: nested lists, a list of empty objects,
// the same inside a backup, and a backup of nothing but hugs (which is a good one); and a
// number no double holds.
struct Hostile {
  const char* name;
  std::string text;
  const char* problem;  // nullptr: it is a good backup
};

std::vector<Hostile> HostileFiles() {
  constexpr size_t kSize = 49u << 20;
  const std::string head =
      R"({"format":"kinwell-backup","version":1,"exportedAt":"2025-01-06 10:00:00",)";
  auto fill = [&](std::string start, const std::string& unit, const std::string& sep,
                  const std::string& end) {
    start.reserve(kSize + end.size());
    while (start.size() + unit.size() + sep.size() + end.size() <= kSize) start += unit + sep;
    if (!sep.empty() && start.back() == sep.back()) start.pop_back();
    return start + end;
  };
  // A life of hugs: a version 2 backup of as many as a backup may hold (about 60 MB).
  std::string hugs = R"({"format":"kinwell-backup","version":2,"exportedAt":"2025-01-06 10:00:00",)"
                     R"("prefs":[],"hugLog":[)";
  hugs.reserve(64u * kMaxHugs);
  for (size_t id = 1; id <= kMaxHugs; ++id)
    fmt::format_to(std::back_inserter(hugs),
                   R"([{},"2025-01-06 10:00:00.000",{},"simple",null,1,"Mom",1],)", id, id % 997);
  hugs.back() = ']';
  hugs += '}';
  return {{"nested lists", std::string(kSize, '['), "this is not a Kinwell backup"},
          {"empty objects", fill("[", "{}", ",", "]"), "this is not a Kinwell backup"},
          {"nested in a backup", head + R"("prefs":)" + std::string(kSize - head.size() - 8, '['),
           "nests lists or objects more than 8 deep"},
          {"empty objects in a backup", fill(head + R"("hugLog":[],"prefs":[)", "{}", ",", "]}"),
           "the backup holds more than 1000000 preferences"},
          // Small, but it stopped the import with SIGABRT and the page with a 500.
          {"a number past a double", R"({"format":"kinwell-backup","version":1e400})",
           "a number too large to read"},
          {"a backup of hugs only", std::move(hugs), nullptr}};
}

constexpr size_t kMemoryBudget = 512u << 20;  // ten times the file

// `kinwell import` of each file, its address space limited: refused in one line (or taken),
// never out of memory.
TEST(Backup, HostileFilesAreReadWithinAMemoryBoundByImport) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the bound";
#endif
  test::HeadlessDir dir;
  OpenStore(dir)->SetInt("Mine", 5);
  for (const auto& f : HostileFiles()) {
    const fs::path file = dir.path / "upload.json";
    WriteFile(file, f.text);
    const fs::path err = dir.path / "stderr";
    const std::string cmd =
        fmt::format("ulimit -v {}; exec '{}' import --data '{}' '{}' 2>'{}'", kMemoryBudget / 1024,
                    KINWELL_BINARY, dir.Data(), file.string(), err.string());
    const int status = std::system(cmd.c_str());
    const std::string line = ReadFile(err);
    ASSERT_TRUE(WIFEXITED(status)) << f.name << ": " << line;
    EXPECT_EQ(WEXITSTATUS(status), f.problem ? 1 : 0) << f.name << ": " << line;
    if (f.problem) {
      EXPECT_NE(line.find(f.problem), std::string::npos) << f.name << ": " << line;
      EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << f.name << ": " << line;
    }
  }
  auto s = OpenStore(dir);
  EXPECT_EQ(s->AllHugs().size(), kMaxHugs);  // the good one was taken whole
}

// The same files uploaded to a running app whose address space is held to what it uses
// plus the budget; three come at once. Each is answered 400 or 413 with one line, and the
// app goes on.
TEST(Backup, HostileUploadsAreReadWithinAMemoryBoundByServe) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the bound";
#endif
  test::ServedApp app({"--clock-start", "2025-01-06 09:00:00"});
  ASSERT_TRUE(app.Running()) << app.Output();
  std::signal(SIGPIPE, SIG_IGN);  // a refused upload may be cut off: the answer says why
  std::ifstream status(fmt::format("/proc/{}/status", app.Pid()));
  size_t vmKib = 0;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) vmKib = std::stoul(line.substr(7));
  ASSERT_GT(vmKib, 0u);
  const rlimit limit{vmKib * 1024 + kMemoryBudget, vmKib * 1024 + kMemoryBudget};
  ASSERT_EQ(::prlimit(app.Pid(), RLIMIT_AS, &limit, nullptr), 0) << std::strerror(errno);
  auto files = HostileFiles();
  files.pop_back();  // a good one would restart the app on it
  for (const auto& f : files) {
    std::vector<std::thread> uploads;
    std::atomic<int> answered{0};
    for (int i = 0; i < 3; ++i)
      uploads.emplace_back([&, i] {
        auto c = app.Client();
        c.set_read_timeout(60);
        auto r = c.Post(i == 0 ? "/api/restore" : "/api/restore/check", f.text, "application/json");
        ASSERT_TRUE(r) << f.name << ": " << httplib::to_string(r.error());
        EXPECT_TRUE(r->status == 400 || r->status == 413) << f.name << ": " << r->status;
        const json body = json::parse(r->body, nullptr, false);
        ASSERT_TRUE(body.contains("error")) << f.name << ": " << r->body.substr(0, 200);
        const std::string error = body["error"];
        EXPECT_NE(error.find(f.problem), std::string::npos) << f.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << f.name;
        EXPECT_EQ(r->status == 413, error.find("holds more than") != std::string::npos) << error;
        ++answered;
      });
    for (auto& t : uploads) t.join();
    EXPECT_EQ(answered, 3) << f.name;
  }
  auto info = app.Client().Get("/api/scene");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, 200);
}

TEST(Backup, ImportIsRefusedWhileTheAppRunsOnTheDirectory) {
  test::HeadlessDir dir;
  // Exported before "Mine" is set, so an import that went through would remove that key and the
  // last check would notice.
  const std::string doc = Document(*OpenStore(dir));
  const fs::path file = dir.path / "b.json";
  WriteFile(file, doc);
  {
    auto s = OpenStore(dir);
    s->SetInt("Mine", 5);
  }
  // Held to the end of the test, in the place of a running app. The backup itself is valid, which
  // leaves the lock as the reason for exit 1.
  DataDirLock running(dir.Data());
  testing::internal::CaptureStderr();
  EXPECT_EQ(ImportCommand(dir.Data(), file.string()), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is in use by another kinwell"),
            std::string::npos);
  EXPECT_EQ(OpenStore(dir)->GetInt("Mine", 0), 5);
}

TEST(Backup, OneCopyADayAndTheLastSevenKept) {
  test::HeadlessDir dir;
  {
    auto s = OpenStore(dir);
    Fill(*s);
  }
  const fs::path folder = dir.path / "backups";
  DailyBackups daily(Store(dir), folder.string(), 7);
  daily.Tick(engine::DateTime(2025, 1, 1, 9, 0, 0));
  daily.Wait();
  daily.Tick(engine::DateTime(2025, 1, 1, 9, 0, 0));  // the same day again: nothing more
  daily.Wait();
  ASSERT_TRUE(fs::exists(folder / "prefs-2025-01-01.sqlite3"));
  // The copy is a store of its own with the same contents.
  EXPECT_EQ(Document(*engine::OpenSqlitePrefStore((folder / "prefs-2025-01-01.sqlite3").string())),
            Document(*OpenStore(dir)));
  // With the first day this makes nine copies; keeping seven drops 1 and 2 January and leaves the
  // 3rd to the 9th.
  for (int day = 2; day <= 9; ++day) {
    daily.Tick(engine::DateTime(2025, 1, day, 9, 0, 0));
    daily.Wait();
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // Directory order is unspecified. Dates written year first sort as text in date order, so front
  // is the oldest copy.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names.front(), "prefs-2025-01-03.sqlite3");
  EXPECT_EQ(names.back(), "prefs-2025-01-09.sqlite3");
}

// One launch with the clock in 2030 leaves a copy dated then: it stays, but the seven real
// days' copies are kept beside it.
TEST(Backup, ACopyDatedInTheFuturePushesOutNoRealOne) {
  test::HeadlessDir dir;
  {
    auto s = OpenStore(dir);
    Fill(*s);
  }
  const fs::path folder = dir.path / "backups";
  DailyBackups daily(Store(dir), folder.string(), 7);
  daily.Tick(engine::DateTime(2030, 6, 1, 9, 0, 0));
  daily.Wait();
  for (int day = 1; day <= 9; ++day) {
    daily.Tick(engine::DateTime(2025, 1, day, 9, 0, 0));
    daily.Wait();
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names.front(), "prefs-2025-01-03.sqlite3");
  EXPECT_EQ(names[6], "prefs-2025-01-09.sqlite3");
  EXPECT_EQ(names.back(), "prefs-2030-06-01.sqlite3");
}

TEST(Backup, ARunningAppCopiesItsStoreOnItsFirstFrame) {
  test::HeadlessDir dir;
  Session s(test::HeadlessOptions(dir));
  s.Launch();
  s.Frame(Session::kFrame);
  // The copy is made by a worker, so the file is looked for only after the workers are done. Its
  // date comes from the virtual clock, which HeadlessOptions starts on 6 January 2025.
  engine::WaitForWorkers();
  EXPECT_TRUE(fs::exists(fs::path(dir.Data()) / "backups" / "prefs-2025-01-06.sqlite3"));
}

// Writes in a child process that ends without closing the store, as a SIGKILL ends it: its
// write-ahead log stays behind.
void WriteAndDie(const std::string& store, const std::function<void(engine::PrefStore&)>& write) {
  const pid_t pid = fork();
  if (pid == 0) {
    write(*engine::OpenSqlitePrefStore(store).release());
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
}

std::vector<std::string> Names(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0)
      out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

void Scribble(const std::string& file, size_t at) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  f << std::string(16, '\xff');
}

// Copying a daily copy over prefs.sqlite3 by hand let a crashed run's log be replayed onto
// it. The restore sets the old store, its -wal and its -shm aside together.
TEST(Backup, RestoringACopyNeverReplaysTheOldStoresLog) {
  test::HeadlessDir dir;
  {
    auto s = OpenStore(dir);
    Fill(*s);
  }
  const fs::path folder = dir.path / "backups";
  {
    DailyBackups daily(Store(dir), folder.string(), 7);
    daily.Tick(engine::DateTime(2025, 1, 6, 9, 0, 0));
  }
  const fs::path copy = folder / "prefs-2025-01-06.sqlite3";
  const std::string copied = Document(*engine::OpenSqlitePrefStore(copy.string()));
  WriteAndDie(Store(dir), [](engine::PrefStore& s) {
    s.SetInt("TasksCount", 3074);
    s.AppendHug(Hug(kJan6 + 5000, 1, "newer"));
  });
  ASSERT_TRUE(fs::exists(Store(dir) + "-wal"));

  testing::internal::CaptureStderr();
  ASSERT_EQ(RestoreCommand(dir.Data(), copy.string()), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Restored 7 preferences and 2 hugs from " + copy.string()), std::string::npos)
      << said;
  EXPECT_EQ(Document(*OpenStore(dir)), copied);  // the copy, nothing of the newer run
  // The store as it was is kept whole: opened with its own log, it has the newer run.
  const auto kept = Names(dir.Data(), "prefs.sqlite3.before-restore-");
  ASSERT_GE(kept.size(), 2u) << "the log went with the store";
  auto old = engine::OpenSqlitePrefStore((fs::path(dir.Data()) / kept[0]).string());
  EXPECT_EQ(old->GetInt("TasksCount", 0), 3074);
  EXPECT_EQ(old->AllHugs().size(), 3u);
  // The copy itself was only read.
  EXPECT_EQ(Names(folder, ""), std::vector<std::string>{"prefs-2025-01-06.sqlite3"});
}

TEST(Backup, ACopyThatCannotBeRestoredChangesNothing) {
  test::HeadlessDir dir;
  {
    auto s = OpenStore(dir);
    Fill(*s);
  }
  const std::string before = Document(*OpenStore(dir));
  const fs::path bad = dir.path / "bad.sqlite3";
  struct Case {
    const char* name;
    std::function<std::string()> make;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"missing", [&] { return (dir.path / "nope.sqlite3").string(); }, "there is no file"},
      {"not a database",
       [&] {
         WriteFile(bad, std::string(8192, 'x'));
         return bad.string();
       },
       "file is not a database"},
      {"damaged",
       [&] {
         fs::remove(bad);
         fs::copy_file(Store(dir), bad);
         Scribble(bad.string(), 2 * 4096);
         return bad.string();
       },
       "the copy is damaged"},
      {"the store itself", [&] { return Store(dir); }, "the store itself"},
      {"a backup file",
       [&] {
         WriteFile(bad, Document(*OpenStore(dir)));
         return bad.string();
       },
       "kinwell import reads it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.make();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RestoreCommand(dir.Data(), file), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.problem), std::string::npos) << said;
    EXPECT_NE(said.find("nothing was changed"), std::string::npos) << said;
    EXPECT_EQ(Document(*OpenStore(dir)), before);
    EXPECT_EQ(Names(dir.Data(), "prefs.sqlite3.").size(), 0u);
  }
}

// Damage after a clean stop is not seen at open; each day's copy then copied it, and a week
// of launches pushed every good copy out.
TEST(Backup, DailyCopiesOfADamagedStoreAreNotMadeAndPushNoGoodOneOut) {
  test::HeadlessDir dir;
  {
    auto s = OpenStore(dir);
    Fill(*s);
  }
  auto live = OpenStore(dir);  // as the running app holds it
  const fs::path folder = dir.path / "backups";
  engine::Logger log;
  log.SetStderr(false);
  DailyBackups daily(Store(dir), folder.string(), 7, &log);
  for (int day = 1; day <= 3; ++day) {
    daily.Tick(engine::DateTime(2025, 1, day, 9, 0, 0));
    daily.Wait();
  }
  EXPECT_EQ(daily.TakeNotice(), "");
  Scribble(Store(dir), 2 * 4096);  // the key index
  // What the person is told when a write meets the damage.
  live->BeginAction();
  live->SetInt("TasksCount", 9);
  EXPECT_EQ(engine::SaveFailureMessage(live->EndAction()),
            "Could not save: the store is damaged; restore a copy (kinwell restore)");
  const auto good = Names(folder, "");
  for (int day = 4; day <= 11; ++day) {
    daily.Tick(engine::DateTime(2025, 1, day, 9, 0, 0));
    daily.Wait();
  }
  EXPECT_EQ(Names(folder, ""), good);
  const std::string latest = (folder / "prefs-2025-01-03.sqlite3").string();
  const std::string notice = daily.TakeNotice();
  EXPECT_NE(notice.find("is damaged"), std::string::npos) << notice;
  EXPECT_NE(notice.find("The latest good copy is " + latest), std::string::npos) << notice;
  EXPECT_NE(notice.find("kinwell restore " + latest), std::string::npos) << notice;
  EXPECT_EQ(daily.TakeNotice(), "");  // told once per check
  const auto lines = log.Drain();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("is damaged"), std::string::npos) << lines.back();
  // A copy that was itself damaged is passed over for the one before.
  Scribble(latest, 2 * 4096);
  EXPECT_EQ(DailyBackups::LatestGoodCopy(folder.string()),
            (folder / "prefs-2025-01-02.sqlite3").string());
}

TEST(Backup, AnAppOnADamagedStoreIsToldWhichCopyIsTheLatestGoodOne) {
  test::HeadlessDir dir;
  {
    Session s(test::HeadlessOptions(dir));
    s.Launch();
    s.Frame(Session::kFrame);
  }
  ASSERT_TRUE(fs::exists(fs::path(dir.Data()) / "backups" / "prefs-2025-01-06.sqlite3"));
  // A clean stop: the log holds no page, so the next open does not check the store.
  ASSERT_EQ(ReadFile(Store(dir) + "-wal").substr(0, 32), std::string(32, '\0'));
  Scribble(Store(dir), 2 * 4096);
  auto options = test::HeadlessOptions(dir);
  options.clockStart = engine::DateTime(2025, 1, 7, 9, 0, 0);
  Session s(options);
  s.Launch();
  s.Frame(Session::kFrame);
  s.Frame(Session::kFrame);
  std::string told;
  for (const auto& f : s.TakeFailures()) told += f + "\n";
  EXPECT_NE(told.find("is damaged"), std::string::npos) << told;
  EXPECT_NE(told.find("The latest good copy is " +
                      (fs::path(dir.Data()) / "backups" / "prefs-2025-01-06.sqlite3").string()),
            std::string::npos)
      << told;
  EXPECT_FALSE(fs::exists(fs::path(dir.Data()) / "backups" / "prefs-2025-01-07.sqlite3"));
}

// The safety copy's name had second resolution: a second restore in the same second
// replaced it, and the state before the first was gone.
TEST(Backup, TwoRestoresInOneSecondEachKeepTheStoreBeforeThem) {
  test::HeadlessDir dir;
  {
    auto s = OpenStore(dir);
    s->SetInt("Step", 0);
  }
  const fs::path copy1 = dir.path / "one.sqlite3", copy2 = dir.path / "two.sqlite3";
  for (const auto& [file, step] : {std::pair{copy1, 1}, std::pair{copy2, 2}}) {
    test::HeadlessDir other;
    OpenStore(other)->SetInt("Step", step);
    ASSERT_TRUE(fs::copy_file(Store(other), file));
  }
  const engine::DateTime when(2025, 1, 6, 10, 0, 0);
  // Two at once (two tabs): one after the other, each with its own safety copy.
  std::string kept1, kept2, p1, p2;
  auto restore = [&](const fs::path& copy, std::string& kept, std::string& problem) {
    auto restored = RestoreCopy(copy.string(), Store(dir), when);
    if (restored) kept = restored->kept;
    else problem = restored.error();
  };
  std::thread a([&] { restore(copy1, kept1, p1); });
  std::thread b([&] { restore(copy2, kept2, p2); });
  a.join();
  b.join();
  ASSERT_EQ(p1 + p2, "");
  ASSERT_NE(kept1, kept2);
  // A backup document restored in the same second too.
  {
    auto s = OpenStore(dir);
    const std::string kept3 = KeptStoreName(Store(dir), when);
    ASSERT_TRUE(Restore(*s, Collect(*s), Store(dir), kept3).ok());
    EXPECT_EQ(KeptStoreName(Store(dir), when), kept3 + "-2");
  }
  std::set<int> steps;
  for (const auto& name : Names(dir.Data(), "prefs.sqlite3.before-"))
    steps.insert(
        engine::OpenSqlitePrefStore((fs::path(dir.Data()) / name).string())->GetInt("Step", -1));
  EXPECT_EQ(steps, (std::set<int>{0, 1, 2}));  // the state before each restore is there
}

TEST(Backup, OldSafetyCopiesArePrunedKeepingTheLastFiveAndTheLastWeek) {
  test::HeadlessDir dir;
  fs::create_directories(dir.Data());
  const std::string store = Store(dir);
  const std::vector<std::string> made = {"import-20241101-100000",    "restore-20241102-100000",
                                         "import-20241103-100000",    "restore-20241104-100000",
                                         "restore-20241104-100000-2", "import-20241105-100000",
                                         "import-20241106-100000",    "restore-20241231-100000",
                                         "import-20250101-120000",    "restore-20250101-120000-3"};
  for (const auto& m : made) WriteFile(store + ".before-" + m, "x");
  WriteFile(store + ".before-restore-20241101-100000-wal", "x");  // goes with its store
  WriteFile(store + ".before-restore-20241101-100000", "x");
  WriteFile(store + ".before-import-notes.txt", "mine");  // not a copy's name: left alone
  EXPECT_EQ(PruneKeptStores(store, engine::DateTime(2025, 1, 6, 10, 0, 0)), 6);
  EXPECT_EQ(Names(dir.Data(), "prefs.sqlite3.before-"),
            (std::vector<std::string>{
                "prefs.sqlite3.before-import-20241105-100000",
                "prefs.sqlite3.before-import-20241106-100000",
                "prefs.sqlite3.before-import-20250101-120000",
                "prefs.sqlite3.before-import-notes.txt",
                "prefs.sqlite3.before-restore-20241231-100000",
                "prefs.sqlite3.before-restore-20250101-120000-3",
            }));
  // More than five from the last week: all of them stay, the older ones go.
  for (const char* m : {"import-20250102-100000", "import-20250103-100000",
                        "restore-20250105-100000", "restore-20250106-095959"})
    WriteFile(store + ".before-" + m, "x");
  EXPECT_EQ(PruneKeptStores(store, engine::DateTime(2025, 1, 6, 10, 0, 0)), 2);
  EXPECT_EQ(Names(dir.Data(), "prefs.sqlite3.before-").size(), 8u);  // seven young, and the notes
  EXPECT_FALSE(fs::exists(store + ".before-import-20241106-100000"));
}

// With umask 022 the directory was 0755 and every file 0644: another account read the log.
TEST(Backup, OnlyTheOwnerCanReadTheDataWhateverTheUmask) {
  test::HeadlessDir dir;
  const mode_t saved = ::umask(022);
  // An existing directory of an earlier version, open to others.
  fs::create_directories(dir.Data());
  fs::permissions(dir.Data(), fs::perms(0755));
  WriteFile(fs::path(dir.Data()) / "old.txt", "x");
  fs::permissions(fs::path(dir.Data()) / "old.txt", fs::perms(0644));
  {
    Session s(test::HeadlessOptions(dir));
    s.Launch();
    s.Frame(Session::kFrame);
    engine::WaitForWorkers();
    ASSERT_TRUE(kinwell::test::RunLines(s, "pref-set X int 1\n").status == 0);
    bool warned = false;
    for (const auto& l : s.Logger().Peek())
      warned = warned || l.find("could be read by other accounts (mode 0755)") != std::string::npos;
    EXPECT_TRUE(warned);
    std::vector<std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(dir.Data())) {
      const auto mode = static_cast<unsigned>(e.status().permissions()) & 0777;
      seen.push_back(fs::relative(e.path(), dir.Data()).string());
      EXPECT_EQ(mode, e.is_directory() ? 0700u : 0600u) << seen.back();
    }
    for (const char* name : {"prefs.sqlite3", "prefs.sqlite3-wal", "notifications.db",
                             "kinwell.log", "backups/prefs-2025-01-06.sqlite3"})
      EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
  }
  EXPECT_EQ(static_cast<unsigned>(fs::status(dir.Data()).permissions()) & 0777, 0700u);
  ::umask(saved);
}

}  // namespace
}  // namespace kinwell::app::backup
