#pragma once

// Static front over the endorphins meter's stored values.
class MemoryManager_Addon_1_Endorphins {
 public:
  static void RecordEndorphinsOldValues();
  static bool EnterAndCalculateEndorphins_New();
  static void OnNewDayStart_ResolveEndorphinBorders();
  static void AddEndorphins(float addingAmount);
  static void NullEndorphinsRelatedMemory();
  static float GetCurrentEndorphinsAmount();
};
