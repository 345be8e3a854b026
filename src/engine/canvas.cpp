#include "engine/canvas.h"

using kinwell::engine::CanvasScaler;
KINWELL_REGISTER_CLASS(CanvasScaler,
    .Field("referenceWidth", &CanvasScaler::referenceWidth)
    .Field("referenceHeight", &CanvasScaler::referenceHeight)
    .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight))
