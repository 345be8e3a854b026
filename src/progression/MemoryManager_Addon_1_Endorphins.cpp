#include "progression/MemoryManager_Addon_1_Endorphins.h"

#include "engine/runtime.h"

void MemoryManager_Addon_1_Endorphins::RecordEndorphinsOldValues() {}
bool MemoryManager_Addon_1_Endorphins::EnterAndCalculateEndorphins_New() { return false; }
void MemoryManager_Addon_1_Endorphins::OnNewDayStart_ResolveEndorphinBorders() {}
void MemoryManager_Addon_1_Endorphins::AddEndorphins(float) {}
void MemoryManager_Addon_1_Endorphins::NullEndorphinsRelatedMemory() {}
float MemoryManager_Addon_1_Endorphins::GetCurrentEndorphinsAmount() {
  return kinwell::engine::Prefs().GetFloat("EndorphinsAmount", 50.0f);
}
