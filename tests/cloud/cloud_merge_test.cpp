#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/CloudSaveManager.h"
#include "model/MemoryManager_Core.h"
#include "test_runtime.h"
#include "test_signals.h"

using ::testing::Contains;
using ::testing::Not;

namespace {

// The merge as the model sees it: cloud progress ahead of the device's builds a new level
// model and tells the app the progress was restored; anything else leaves both alone.
TEST(CloudMerge, ProgressAheadOfTheDeviceReplacesTheLevelModelAndSaysSo) {
  struct MergeCase {
    const char* name;
    const char* cloud;
    bool restored;
    int32_t level;
  };
  const MergeCase cases[] = {
      {"higher level", "4|10|5|1|2|3|2|1", true, 4},
      {"same level, more experience", "3|41|5|1|2|3|2|1", true, 3},
      {"same level, less experience", "3|39|5|1|2|3|2|1", false, 3},
      {"lower level", "2|99|5|1|2|3|2|1", false, 3},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    kinwell::test::TestRuntime rt;
    kinwell::test::TestSignals app;
    MM::SetCurrentLevel(3);
    MM::SetCurrentGlobalExperience(40);
    CloudVariables::SetValuesFromString(c.cloud);
    const auto calls = app.Take();
    EXPECT_EQ(MM::GetCurrentLevel(), c.level);
    if (c.restored) {
      EXPECT_THAT(calls, Contains("ProgressRestored"));
      ASSERT_TRUE(app.level);
      EXPECT_EQ(app.level->currentLevel, c.level);
      EXPECT_EQ(MM::GetHugTasksCompleted(), 5);
    } else {
      EXPECT_THAT(calls, Not(Contains("ProgressRestored")));
      EXPECT_FALSE(app.level);
    }
  }
}

}  // namespace
