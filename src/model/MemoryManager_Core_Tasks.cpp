// The task store half of MemoryManager_Core: loading, saving and expiring tasks.
#include "model/MemoryManager_Core.h"

void MemoryManager_Core::UpdateAllTasks() {}
void MemoryManager_Core::CheckOverdueTasks() {}
void MemoryManager_Core::CheckOverdueComplexTasks() {}
