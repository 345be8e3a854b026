#include "analytics/firebase/FirebaseNotificationController.h"

#include "analytics/firebase/FirebaseApplication.h"
#include "engine/runtime.h"

using Tessaro::Firebase::Runtime::FirebaseApplication;

void FirebaseNotificationController::Start() {
  // The SDK may raise these on its own thread: the handlers use the logger taken here.
  kinwell::engine::Logger* log = &kinwell::engine::Log();
  tokenSub_ = FirebaseApplication::TokenReceived.Add([log](const auto&) {
    // The token is a device secret: only its arrival is logged.
    log->Info("Received registration token: ");
  });
  messageSub_ = FirebaseApplication::MessageReceived.Add(
      [log](const auto& m) { log->Info("Message received from: " + m.From); });
}

void FirebaseNotificationController::OnDestroy() {
  if (tokenSub_) FirebaseApplication::TokenReceived.Remove(tokenSub_);
  if (messageSub_) FirebaseApplication::MessageReceived.Remove(messageSub_);
  tokenSub_ = messageSub_ = 0;
}

KINWELL_CLASS_TABLE(FirebaseNotificationController)
