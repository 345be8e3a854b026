#pragma once
// The interface scaler of a screen: how its reference resolution fits the display.
#include "engine/object.h"

namespace kinwell::engine {

class CanvasScaler : public Component {
  KINWELL_COMPONENT(CanvasScaler)
 public:
  float referenceWidth = 1080, referenceHeight = 2338;
  // 0 matches the display's width, 1 its height.
  float matchWidthOrHeight = 0;
};

}  // namespace kinwell::engine
