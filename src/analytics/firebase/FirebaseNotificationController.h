#pragma once
#include <cstdint>

#include "engine/object.h"

namespace kinwell::engine {
class Logger;
}

// Logs the Firebase wrapper's token and message events for diagnostics.
class FirebaseNotificationController : public kinwell::engine::Component {
  KINWELL_COMPONENT(FirebaseNotificationController)
 public:
  void Start() override;
  void OnDestroy() override;

 private:
  uint64_t tokenSub_ = 0, messageSub_ = 0;
};
