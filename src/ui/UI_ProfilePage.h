#pragma once
#include "engine/object.h"

// The profile page.
class UI_ProfilePage : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_ProfilePage)
 public:
  enum class ServicesButtonState : int32_t { Connect = 0, Disconnect = 1, Hidden = 2 };

  ServicesButtonState currentBtnState = ServicesButtonState::Connect;

  void SetServicesButtonState(ServicesButtonState newState);
};
