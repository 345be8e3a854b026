/*
 * Puts the scaler's three numbers in its class table as fields, with no actions or references.
 */
#include "engine/canvas.h"

using kinwell::engine::CanvasScaler;
KINWELL_CLASS_TABLE(CanvasScaler,
                    .Field("referenceWidth", &CanvasScaler::referenceWidth)
                        .Field("referenceHeight", &CanvasScaler::referenceHeight)
                        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight))
