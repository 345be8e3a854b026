#pragma once
// The week card lives with the week panel and the experience popup.
#include "ui/WeekPanels.h"
