/*
 * Runs a file-backed Logger in a temporary directory, once with a size cap and two old files kept,
 * once with a cap of zero. Both cases write inside an inner block and inspect the files after that
 * block has destroyed the logger.
 */
#include "engine/log.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "temp_dir.h"

using kinwell::engine::Logger;
namespace fs = std::filesystem;

namespace {
// A file that can't be opened reads as an empty string, so checking that text is absent also needs
// a check that the file exists.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(LogFile, RotatesAtItsSizeAndKeepsTheNewestOldFiles) {
  const kinwell::test::TempDir tmp("kinwell-log");
  const fs::path& dir = tmp.path;
  const fs::path path = dir / "kinwell.log";
  {
    std::ofstream(path) << std::string(150, 'o') << "\n";  // an earlier run's lines count
    Logger log;
    log.SetStderr(false);
    log.SetRotation(200, 2);
    ASSERT_TRUE(log.OpenFile(path.string()));
    // Each line is about 60 bytes: the first one passes the cap at once.
    for (int i = 0; i < 12; ++i)
      log.Info("line " + std::to_string(i) + " Umarmung 🤗 " + std::string(30, 'x'));
    EXPECT_EQ(log.Drain().size(), 12u);  // the capture for `log` is untouched
  }
  EXPECT_TRUE(fs::exists(dir / "kinwell.log.1"));
  EXPECT_TRUE(fs::exists(dir / "kinwell.log.2"));
  EXPECT_FALSE(fs::exists(dir / "kinwell.log.3"));
  // The bound is the 200-byte cap plus the one line of about 60 that crosses it.
  for (const char* name : {"kinwell.log", "kinwell.log.1", "kinwell.log.2"})
    EXPECT_LE(fs::file_size(dir / name), 260u) << name;
  // The last line may itself trigger a rotation, so either file may hold it.
  EXPECT_NE((Read(dir / "kinwell.log.1") + Read(path)).find("line 11"), std::string::npos);
  EXPECT_EQ(Read(dir / "kinwell.log.2").find("ooo"), std::string::npos);  // the oldest went
}

TEST(LogFile, NoCapKeepsEverything) {
  const kinwell::test::TempDir tmp("kinwell-log0");
  const fs::path& dir = tmp.path;
  {
    Logger log;
    log.SetStderr(false);
    log.SetRotation(0, 3);
    ASSERT_TRUE(log.OpenFile((dir / "kinwell.log").string()));
    for (int i = 0; i < 100; ++i) log.Info(std::string(50, 'y'));
  }
  EXPECT_FALSE(fs::exists(dir / "kinwell.log.1"));
  EXPECT_GT(fs::file_size(dir / "kinwell.log"), 5000u);
}
