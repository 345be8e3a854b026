#include "progression/MemoryManager_Addon_1_Endorphins.h"

void MemoryManager_Addon_1_Endorphins::RecordEndorphinsOldValues() {}
bool MemoryManager_Addon_1_Endorphins::EnterAndCalculateEndorphins_New() { return false; }
void MemoryManager_Addon_1_Endorphins::OnNewDayStart_ResolveEndorphinBorders() {}
void MemoryManager_Addon_1_Endorphins::AddEndorphins(float) {}
void MemoryManager_Addon_1_Endorphins::NullEndorphinsRelatedMemory() {}
