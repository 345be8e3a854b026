#pragma once
// Work that waits for the end of the outermost user action on this thread, so that a file
// changed many times in one action is written (and synced) once.
#include <functional>

namespace kinwell::engine {

void ActionOpened();
// When the outermost action closes, what waits runs, in the order it was queued.
void ActionClosed();
bool InAction();
// Queues `fn` for the end of the current action, once per `key` (a later call for the same key
// while one waits is dropped); runs it at once when no action is open.
void AtActionEnd(const void* key, std::function<void()> fn);
// Forgets what `key` left waiting (its owner goes away).
void DropActionEnd(const void* key);

}  // namespace kinwell::engine
