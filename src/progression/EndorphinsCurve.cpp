/*
 * Turns time spent away into a loss of the endorphins meter. The points come from the loaded
 * settings or, failing that, from a built-in table, and are interpolated into a percentage.
 * AmountAfter takes that percentage of the cap off the amount, logging the steps. The last three
 * helpers are plain arithmetic that does not read the points.
 */
#include "progression/EndorphinsCurve.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "engine/runtime.h"
#include "model/MemoryManager_Core.h"

const EndorphinsCurve::Points& EndorphinsCurve::DefaultPoints() {
  // Kept equal to layout/settings.json; used where no layout is loaded.
  static const Points points = {{3, 0},   {8, 2},    {16, 5},   {24, 8},   {48, 15},
                                {72, 22}, {120, 35}, {168, 50}, {336, 80}, {720, 100}};
  return points;
}

EndorphinsCurve::Points EndorphinsCurve::PointsFromJson(const nlohmann::json& value) {
  if (!value.is_array() || value.empty())
    throw std::invalid_argument("must be a non-empty list of [hours, percent] points");
  Points points;
  for (size_t i = 0; i < value.size(); ++i) {
    const auto& p = value[i];
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      throw std::invalid_argument(fmt::format("point {} must be [hours, percent] numbers", i));
    // Compared after conversion to float, so two hours that round to the same float are refused as
    // well.
    const float hours = p[0].get<float>();
    // Strictly increasing hours keep the divisor h1 - h0 in Evaluate above zero.
    if (!points.empty() && hours <= points.back().first)
      throw std::invalid_argument(fmt::format("point {}: hours must increase", i));
    points.emplace_back(hours, p[1].get<float>());
  }
  return points;
}

// Each call refills the one shared object, so a reference kept from an earlier call sees the new
// points too.
const EndorphinsCurve& EndorphinsCurve::Current() {
  static EndorphinsCurve shared;
  const auto* rt = kinwell::engine::Runtime::TryCurrent();
  const nlohmann::json* settings = rt ? rt->settings : nullptr;
  // The settings were checked at launch; an unusable entry here means none was loaded.
  try {
    shared.endorphinsPercentDecrease = settings && settings->contains(strSettingsKey)
                                           ? PointsFromJson((*settings)[strSettingsKey])
                                           : DefaultPoints();
  } catch (const std::invalid_argument&) {
    shared.endorphinsPercentDecrease = DefaultPoints();
  }
  return shared;
}

float EndorphinsCurve::Evaluate(float hours) const {
  const auto& pts = endorphinsPercentDecrease;
  if (pts.empty()) return 0.0f;
  // With the default points, anything up to 3 hours away costs nothing.
  if (hours <= pts.front().first) return pts.front().second;
  for (size_t i = 1; i < pts.size(); ++i) {
    if (hours <= pts[i].first) {
      const auto [h0, v0] = pts[i - 1];
      const auto [h1, v1] = pts[i];
      // With the default points, 36 hours lies between {24, 8} and {48, 15}: 8 + 7 * 12 / 24 =
      // 11.5 percent.
      return v0 + (v1 - v0) * (hours - h0) / (h1 - h0);
    }
  }
  return pts.back().second;
}

// For example, 2160 minutes are 36 hours, a multiplier of 0.115 on the default points; with a cap
// of 200 the loss is 23, so 50 becomes 27 and 10 stops at 0.
float EndorphinsCurve::AmountAfter(float amount, float cap,
                                   float totalMinutesPassedSinceLastLaunch) const {
  const float hours = totalMinutesPassedSinceLastLaunch / 60.0f;
  MemoryManager_Core::Log(fmt::format("hoursPassedSinceLastLaunch: {0}", hours));
  MemoryManager_Core::Log(fmt::format("currEndorphinsAmount: {0}", amount));
  const float multiplier = ConvertPercentDecreaseToMultiplier(hours);
  // The loss is a share of the cap, not of the amount.
  const float newAmount = std::max(0.0f, amount - cap * multiplier);
  MemoryManager_Core::Log(fmt::format("Final endorphins value after decrease: {0}", newAmount));
  return newAmount;
}

float EndorphinsCurve::ConvertPercentDecreaseToMultiplier(float hoursPassed) const {
  const float multiplier = Evaluate(hoursPassed) / 100.0f;
  MemoryManager_Core::Log(fmt::format("Calculated multiplier: {0}", multiplier));
  return multiplier;
}

float EndorphinsCurve::HourInTime(float currentHour) const {
  return currentHour / maxHoursToBePassed;
}

// The share that remains: at the default 5 percent, an intensity of 1 gives 0.95 and 0 gives 1.
float EndorphinsCurve::ProperDecreaseMultiplier(float animCurveY_Intensity) const {
  return maxBurnoutPercent_Hour * animCurveY_Intensity / -100.0f + 1.0f;
}

// Takes the remaining share, not the lost one: 100 with 0.95 yields a decrease of about 5.
float EndorphinsCurve::EndorphinsToDecreaseThisIteration(float endorphinsBody,
                                                         float Multiplier) const {
  return endorphinsBody - endorphinsBody * Multiplier;
}
