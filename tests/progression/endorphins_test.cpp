/*
 * Checks how the endorphins amount and its cap move: adding, decay while away, easing of the cap
 * day by day, and lowering at the end of the week. The functions are static and keep their state
 * in the preferences, so a test sets amount, cap and dates, moves the clock, calls one step and
 * reads the values back. Two limits run through the cases: the amount does not fall below 0, and
 * lowering stops at the basic cap of 100. The last test runs the real program with a faulty
 * settings file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "progression/EndorphinsCurve.h"
#include "progression/MemoryManager_Addon_1_Endorphins.h"
#include "temp_dir.h"
#include "test_runtime.h"

using kinwell::engine::DateTime;
using kinwell::test::AnyLineHas;
using kinwell::test::TestRuntime;
using E = MemoryManager_Addon_1_Endorphins;

namespace {

class Endorphins : public ::testing::Test {
 protected:
  void Set(float amount, float cap) {
    E::SetCurrentEndorphinsAmount(amount);
    E::SetCurrentEndorphinsCap(cap);
  }
  std::string Text(const std::string& key) { return rt.prefs.GetString(key, "<absent>"); }

  // The clock starts at noon, not midnight, so that stored dates cut to the day can be told from
  // stored times, and half days show how days are rounded.
  TestRuntime rt{DateTime(2024, 12, 18, 12, 0, 0)};
};

TEST_F(Endorphins, AddingRaisesTheCapOnlyWhenPassingIt) {
  struct Case {
    float add, amount, cap;
    bool raised;
  };
  // All start from 50 of 100. Adding 60 gives 110, which passes the cap and pulls it along. Adding
  // 50 lands exactly on 100, which does not count as passing. Taking 80 would give -30 and is held
  // at 0.
  for (const Case c :
       {Case{60, 110, 110, true}, Case{50, 100, 100, false}, Case{-80, 0, 100, false}}) {
    Set(50, 100);
    // With "none" in place beforehand, a date found afterwards must have been written by this
    // addition.
    E::SetLastCapIncreaseDate("none");
    E::AddEndorphins(c.add);
    EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsAmount(), c.amount) << c.add;
    EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsCap(), c.cap) << c.add;
    EXPECT_EQ(Text("LastCapIncreaseDate"), c.raised ? "12/18/2024 00:00:00" : "none") << c.add;
  }
  const auto logs = rt.Logs();
  EXPECT_TRUE(AnyLineHas(logs, "[warn] Increase endorphins cap. New cap: 110"));
  EXPECT_TRUE(AnyLineHas(logs, "[warn] Now endorphins amount: 0"));
}

TEST_F(Endorphins, DecayNeedsMoreThan175MinutesAway) {
  const DateTime last(2024, 12, 18, 6, 0, 0);
  E::SetCurrentEndorphinsCap(100);
  struct Case {
    int minutes;
    bool decayed;
  };
  // The limit itself does not count: 175 minutes leave everything alone, and 176 are the first to
  // decay.
  for (const Case c : {Case{175, false}, Case{176, true}}) {
    E::SetLastEndorphinsDecreaseTime(last);
    rt.SetNow(last.AddMinutes(c.minutes));
    EXPECT_EQ(E::EnterAndCalculateEndorphins_New(), c.decayed) << c.minutes;
    // The stored time moves on only when decay took place. If a short absence also moved it,
    // someone who opens the app often would never reach the limit.
    EXPECT_EQ(Text("LastEndorphinsDecreaseDate"), (c.decayed ? rt.Now() : last).ToStored())
        << c.minutes;
  }
  // The first start-up records the time and changes nothing.
  rt.prefs.SetString("LastEndorphinsDecreaseDate", "none");
  EXPECT_FALSE(E::EnterAndCalculateEndorphins_New());
  EXPECT_EQ(Text("LastEndorphinsDecreaseDate"), rt.Now().ToStored());
}

TEST_F(Endorphins, CurveDecayTakesAShareOfTheCapAndNeverGoesNegative) {
  struct Case {
    float amount, cap, percent, left;
  };
  // The percentage is taken from the cap, not from the amount: 10% of 150 is 15, so 50 becomes 35.
  // 500% of 100 would leave -450 and is held at 0.
  for (const Case c : {Case{50, 100, 10, 40}, Case{50, 150, 10, 35}, Case{50, 100, 500, 0}}) {
    Set(c.amount, c.cap);
    // A curve with one point is flat, so the time passed in does not affect the share taken.
    E::CalculateNewEndorphinsAmount(EndorphinsCurve({{0, c.percent}}), 600);
    EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsAmount(), c.left);
    EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsCap(), c.cap);
  }
}

TEST_F(Endorphins, CurveIsLinearBetweenPointsAndFlatOutside) {
  const EndorphinsCurve curve({{3, 0}, {8, 4}, {24, 12}});
  struct Case {
    float hours, percent;
  };
  // 5.5 lies halfway between 3 and 8 and gives half of 4, which is 2. 16 lies halfway between 8
  // and 24 and gives 8. Before the first point and after the last, the value of that end point
  // holds.
  for (const Case c : {Case{0, 0}, Case{2.9f, 0}, Case{5.5f, 2}, Case{8, 4}, Case{16, 8},
                       Case{24, 12}, Case{500, 12}})
    EXPECT_FLOAT_EQ(curve.Evaluate(c.hours), c.percent) << c.hours;
  EXPECT_FLOAT_EQ(curve.ConvertPercentDecreaseToMultiplier(16), 0.08f);
  // A curve without points yields 0, so nothing decays.
  EXPECT_FLOAT_EQ(EndorphinsCurve().Evaluate(10), 0.0f);
  // The shipped points take nothing for the first three hours.
  const EndorphinsCurve shipped(EndorphinsCurve::DefaultPoints());
  // 176 minutes is the shortest absence that counts as decay, so such a call can succeed and still
  // take nothing.
  EXPECT_FLOAT_EQ(shipped.Evaluate(176.0f / 60), 0.0f);
  EXPECT_GT(shipped.Evaluate(30), 0.0f);
}

TEST_F(Endorphins, CurvePointsFromSettingsAreChecked) {
  using nlohmann::json;
  EXPECT_EQ(EndorphinsCurve::PointsFromJson(json::parse("[[3,0],[24,12.5]]")).size(), 2u);
  // Refused are a value that is no list, an empty list, a point with three numbers, a point with
  // text, two points at the same hour, which leave no width to interpolate over, and an object.
  for (const char* bad : {"true", "[]", "[[1,2,3]]", "[[1,\"x\"]]", "[[5,1],[5,2]]", "{\"a\":1}"})
    EXPECT_THROW(EndorphinsCurve::PointsFromJson(json::parse(bad)), std::invalid_argument) << bad;
}

TEST_F(Endorphins, EasingStepsTheCapDownDayByDay) {
  Set(50, 150);
  const DateTime fiveDaysBack = DateTime(2024, 12, 13);
  E::SetLastCapIncreaseDate(fiveDaysBack);
  E::SetLastEasingDate(fiveDaysBack);
  E::OnNewDayStart_ResolveEndorphinBorders();  // noon: 5.5 days, counted as 5
  // Two of the five days are free, which leaves three steps. Each step removes 20% of the distance
  // between cap and amount: 150 - 20 = 130, 130 - 16 = 114, 114 - 12.8 = 101.2. The amount of 50
  // stays as it is.
  EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsCap(), 101.2f);
  EXPECT_EQ(Text("LastEasingDate"), "12/18/2024 00:00:00");
  auto logs = rt.Logs();
  EXPECT_TRUE(AnyLineHas(logs, "[warn] pureDaysWithoutCapRaise: 3"));
  EXPECT_TRUE(AnyLineHas(logs, "[warn] daysForEasing: 3"));
  EXPECT_TRUE(AnyLineHas(logs, "[warn] New Endorphins cap: 101.2"));
  EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsAmount(), 50.0f);

  // Later the same day: nothing to ease, the day is recorded again.
  rt.SetNow(DateTime(2024, 12, 18, 20, 0, 0));
  E::OnNewDayStart_ResolveEndorphinBorders();
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "[warn] NOT ENOUGH DAYS FOR EASING."));
  EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsCap(), 101.2f);

  // The next day one step (90.96) is floored at the basic cap.
  rt.SetNow(DateTime(2024, 12, 19, 9, 0, 0));
  E::OnNewDayStart_ResolveEndorphinBorders();
  EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsCap(), 100.0f);
}

TEST_F(Endorphins, NoEasingWithinTheFreeDaysOrOnTheRaiseDay) {
  Set(50, 150);
  // Midnight on the 16th to noon on the 18th is 2.5 days, counted as 2. Both are free days, so 0
  // remain.
  E::SetLastCapIncreaseDate(DateTime(2024, 12, 16));
  E::OnNewDayStart_ResolveEndorphinBorders();
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "[warn] Not enought pure days considering easing block: 0"));
  // A raise on the same day ends the call earlier, with a message of its own.
  E::SetLastCapIncreaseDate(DateTime(2024, 12, 18));
  E::OnNewDayStart_ResolveEndorphinBorders();
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "Didn't pass even a day since last endorphins cap increase"));
  EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsCap(), 150.0f);
}

TEST_F(Endorphins, HappinessAndWeekEndLowering) {
  struct Case {
    float amount, cap;
    E::HappinessState state;
    float capAfter;
  };
  // The state depends on the distance from amount to cap: 30 is Happy, 50 is still Neutral and
  // 50.01 is Sad. Sad lowers the cap by 75% of the distance (150.01 - 37.5075 = 112.5025) and
  // Neutral by 30% (145 - 13.5 = 131.5). With 10 of 120, Sad would give 37.5, so the basic cap of
  // 100 applies.
  for (const Case c : {Case{70, 100, E::HappinessState::Happy, 100},
                       Case{50, 100, E::HappinessState::Neutral, 100},
                       Case{100, 150.01f, E::HappinessState::Sad, 112.5025f},
                       Case{10, 120, E::HappinessState::Sad, 100},
                       Case{100, 145, E::HappinessState::Neutral, 131.5f}}) {
    Set(c.amount, c.cap);
    EXPECT_EQ(E::GetCurrentHappinessState(), c.state) << c.cap - c.amount;
    E::OnWeekEnd_ResolveEndorphinBorders();
    EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsCap(), c.capAfter) << c.cap - c.amount;
    EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsAmount(), c.amount);
  }
  Set(10, 120);
  rt.Logs();
  E::DecreaseEndorphCapWithPercentOfDifference(75);
  EXPECT_TRUE(
      AnyLineHas(rt.Logs(), "going to decrease cap by 75% from difference 110, or by 82.5"));
}

TEST_F(Endorphins, DateThatIsNoDateIsRecordedAfresh) {
  rt.prefs.SetString("LastCapIncreaseDate", "yesterday");
  // An unreadable date is answered with the current day at midnight, so callers get something they
  // can calculate with.
  EXPECT_EQ(E::GetLastCapIncreaseDate(), "12/18/2024 00:00:00");
  EXPECT_TRUE(AnyLineHas(rt.Logs(), "[warn] Stored date \"LastCapIncreaseDate\" is not a date"));
  rt.prefs.SetString("LastEasingDate", "none");
  EXPECT_EQ(E::GetLastEasingDate(), "12/18/2024 00:00:00");
  rt.prefs.SetString("LastEndorphinsDecreaseDate", "12/18/2024");
  // This value needs a time of day, so a date alone does not count and the current time is
  // returned.
  EXPECT_EQ(E::GetLastEndorphinsDecreaseTime(), "12/18/2024 12:00:00");
}

TEST_F(Endorphins, LinearVariantAndReset) {
  Set(50, 100);
  // The linear loss is 0.0085 a minute. A loss as small as 0.085 is not taken, so the amount stays
  // at exactly 50.
  E::SetLastEndorphinsDecreaseTime(DateTime(2024, 12, 18, 11, 50, 0));  // 10 min: 0.085
  E::EnterAndCalculateEndorphins();
  EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsAmount(), 50.0f);
  E::SetLastEndorphinsDecreaseTime(DateTime(2024, 12, 18, 10, 0, 0));  // 120 min: 1.02
  E::EnterAndCalculateEndorphins();
  // 50 - 1.02 = 48.98; the tolerance allows for float rounding.
  EXPECT_NEAR(E::GetCurrentEndorphinsAmount(), 48.98f, 1e-4);
  E::NullEndorphinsRelatedMemory();
  EXPECT_FLOAT_EQ(E::GetCurrentEndorphinsAmount(), 50.0f);
  EXPECT_FLOAT_EQ(E::GetOldEndorphinsCap(), 100.0f);
  // After the reset the date reads "none" again, the same marker the getters treat as no date.
  EXPECT_EQ(Text("LastEasingDate"), "none");
}

// A settings file whose curve has the wrong type stops the app, naming file and key.
TEST(EndorphinsCurveSettings, WrongTypeStopsTheApp) {
  namespace fs = std::filesystem;
  const kinwell::test::TempDir tmp("kinwell-curve");
  const fs::path& dir = tmp.path;
  fs::create_directories(dir / "layout");
  // The real scene is copied, so the settings file is the one thing that can stop the program.
  fs::copy_file(fs::path(KINWELL_SOURCE_DIR) / "layout/scene.json", dir / "layout/scene.json",
                fs::copy_options::overwrite_existing);
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // program reads it.
  std::ofstream(dir / "layout/settings.json")
      << R"({"useLogs": true, "allowFloatingText": true, "endorphinsCurve": "steep"})";
  // popen captures standard output alone, so the error text is redirected into it. The empty input
  // keeps the program from waiting if it starts after all.
  const std::string cmd = std::string(KINWELL_BINARY) + " script --data " +
                          (dir / "data").string() + " --layout " + (dir / "layout").string() +
                          " - </dev/null 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_NE(pclose(p), 0);
  }
  // This also fails if the program could not be started, because the output then stays empty.
  EXPECT_NE(out.find("settings.json: endorphinsCurve: must be a non-empty list"), std::string::npos)
      << out;
}

}  // namespace
