#include "ui/TemplateHolder.h"

void TemplateHolder::CreateTaskCompletedPanel(int32_t, int32_t, int32_t, int32_t, int32_t,
                                              const std::vector<int32_t>&, int32_t, int32_t,
                                              float) {}

KINWELL_REGISTER_CLASS(TemplateHolder)
