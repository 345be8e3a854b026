#pragma once
// The text-to-number helpers the model's records use, from the engine.
#include "engine/numbers.h"

using kinwell::engine::Join;
using kinwell::engine::ParseDecimal;
using kinwell::engine::Split;
