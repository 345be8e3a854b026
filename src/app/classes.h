#pragma once
// The app wiring of controller classes: every layer's list, added to the registry once.

namespace kinwell::app {

// Safe to call more than once and from any thread; the first call does the work. A session
// calls it before it loads a layout.
void RegisterAllClasses();

}  // namespace kinwell::app
