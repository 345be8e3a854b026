#pragma once
// The decay curve of the endorphins meter: hours away to the percentage of the cap taken.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class EndorphinsCurve {
 public:
  // [hours, percent] points, hours increasing.
  using Points = std::vector<std::pair<float, float>>;

  static inline const std::string strSettingsKey = "endorphinsCurve";

  EndorphinsCurve() = default;
  explicit EndorphinsCurve(Points points) : endorphinsPercentDecrease(std::move(points)) {}

  // The curve the layout's settings describe (built-in points when no settings are loaded);
  // a running app hands its own down.
  static const EndorphinsCurve& Current();
  // Reads the settings entry; throws std::invalid_argument saying what is wrong with it.
  static Points PointsFromJson(const nlohmann::json& value);
  static const Points& DefaultPoints();

  // Linear between points, flat before the first and beyond the last; 0 without points.
  float Evaluate(float hours) const;

  // The amount left of `amount` under `cap` after `totalMinutesPassedSinceLastLaunch` away.
  float AmountAfter(float amount, float cap, float totalMinutesPassedSinceLastLaunch) const;
  float ConvertPercentDecreaseToMultiplier(float hoursPassed) const;
  float HourInTime(float currentHour) const;
  float ProperDecreaseMultiplier(float animCurveY_Intensity) const;
  float EndorphinsToDecreaseThisIteration(float endorphinsBody, float Multiplier) const;

  Points endorphinsPercentDecrease;
  float maxHoursToBePassed = 55.0f;
  float maxBurnoutPercent_Hour = 5.0f;
  bool useEasing = false;
};
