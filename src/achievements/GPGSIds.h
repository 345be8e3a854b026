/*
 * Holds the service ids as compile-time strings and has no logic or state of its own.
 */
#pragma once
// Ids the game-services console issued for the app's achievements. Nothing reads this table:
// the catalogue's uniKey fields (layout/settings.json "achievements") carry the same ids.
class GPGSIds {
 public:
  // The ids share their first sixteen characters and differ only in the last two (EA, AQ and Cg in
  // the first three rows), so a shortened id is ambiguous and a wrong letter case makes a
  // different one. GetAchievementSpecTypeById compares whole strings, so a catalogue entry has to
  // match to the letter. The rows are sorted by name, so a row's position says nothing about its
  // stage.
  static constexpr const char* achievement_i_love_everyone = "CgkIq4vJ2tIXEAIQEA";
  static constexpr const char* achievement_i_need_endorphins = "CgkIq4vJ2tIXEAIQAQ";
  static constexpr const char* achievement_i_need_hugs = "CgkIq4vJ2tIXEAIQCg";
  static constexpr const char* achievement_i_need_more_endorphins = "CgkIq4vJ2tIXEAIQAg";
  static constexpr const char* achievement_i_need_more_endorphins_2 = "CgkIq4vJ2tIXEAIQAw";
  static constexpr const char* achievement_i_need_more_hugs = "CgkIq4vJ2tIXEAIQCw";
  static constexpr const char* achievement_i_need_more_hugs_2 = "CgkIq4vJ2tIXEAIQDA";
  static constexpr const char* achievement_level_hunter_beginning = "CgkIq4vJ2tIXEAIQDQ";
  static constexpr const char* achievement_level_hunter_champion = "CgkIq4vJ2tIXEAIQDw";
  static constexpr const char* achievement_level_hunter_skillful = "CgkIq4vJ2tIXEAIQDg";
  static constexpr const char* achievement_purposeful = "CgkIq4vJ2tIXEAIQEQ";
  static constexpr const char* achievement_tasks_never_wait_stage_1 = "CgkIq4vJ2tIXEAIQBw";
  static constexpr const char* achievement_tasks_never_wait_stage_2 = "CgkIq4vJ2tIXEAIQCA";
  static constexpr const char* achievement_tasks_never_wait_stage_3 = "CgkIq4vJ2tIXEAIQCQ";
  static constexpr const char* achievement_unbelievable_commitment_stage_1 = "CgkIq4vJ2tIXEAIQBA";
  static constexpr const char* achievement_unbelievable_commitment_stage_2 = "CgkIq4vJ2tIXEAIQBQ";
  static constexpr const char* achievement_unbelievable_commitment_stage_3 = "CgkIq4vJ2tIXEAIQBg";
};
