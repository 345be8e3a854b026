#include "ui/UI_ProfilePage.h"

#include "core/AppManager.h"
#include "model/MemoryManager_Core.h"
#include "ui/TemplateHolder.h"

void UI_ProfilePage::SetValues(int32_t currentLevel, int32_t, int32_t levelCurrExp,
                               int32_t levelMaxExp, int32_t, int32_t, int32_t, int32_t,
                               int32_t) {
  if (upperData_LevelTxt && upperData_LevelTxt->text)
    upperData_LevelTxt->text->text = std::to_string(currentLevel);
  if (upperData_ProgressBarTxt && upperData_ProgressBarTxt->image)
    upperData_ProgressBarTxt->image->fill =
        levelMaxExp > 0 ? static_cast<float>(levelCurrExp) / static_cast<float>(levelMaxExp) : 0.f;
  LittleUIUpdate_UpperData();
  SetPersonIconPageIcon();
}

void UI_ProfilePage::LittleUIUpdate_UpperData() {
  if (upperData_ActiveTasksTxt && upperData_ActiveTasksTxt->text)
    upperData_ActiveTasksTxt->text->text =
        std::to_string(MemoryManager_Core::tasks.size() + MemoryManager_Core::complexTasks.size());
}

void UI_ProfilePage::SetPersonIconPageIcon() {
  auto* holder = AppManager::instance ? AppManager::instance->templateHolder : nullptr;
  if (!holder) return;
  auto icon = holder->GetProperPersonSpriteById(MemoryManager_Core::GetSavedPersonIconId());
  if (!icon) return;
  for (auto* img : {personIconMainPage, personIconProfilePage})
    if (img && img->image) img->image->sprite = icon->sprite;
}

void UI_ProfilePage::SetServicesButtonState(ServicesButtonState newState) {
  currentBtnState = newState;
}

KINWELL_REGISTER_CLASS(UI_ProfilePage,
    .Field("currentBtnState", &UI_ProfilePage::currentBtnState)
    .Ref("upperData_LevelTxt", &UI_ProfilePage::upperData_LevelTxt)
    .Ref("upperData_ActiveTasksTxt", &UI_ProfilePage::upperData_ActiveTasksTxt)
    .Ref("upperData_ProgressBarTxt", &UI_ProfilePage::upperData_ProgressBarTxt)
    .Ref("personIconMainPage", &UI_ProfilePage::personIconMainPage)
    .Ref("personIconProfilePage", &UI_ProfilePage::personIconProfilePage)
    .Action("LittleUIUpdate_UpperData", &UI_ProfilePage::LittleUIUpdate_UpperData)
    .Action("SetPersonIconPageIcon", &UI_ProfilePage::SetPersonIconPageIcon))
