#pragma once
// Where the manager's shared floating text and modal message are drawn. The screens
// install their templates' presenters here; until then nothing is shown.
#include <functional>
#include <string>

#include "model/Enums.h"

class AppManager;

namespace Screens {

using FloatingTextPresenter = std::function<void(AppManager&, const std::string& text)>;
using ModalPresenter = std::function<void(AppManager&, const std::string& header,
                                          const std::string& body, NotificationType type)>;

void SetFloatingTextPresenter(FloatingTextPresenter p);
void SetModalPresenter(ModalPresenter p);
void ShowFloatingText(AppManager& manager, const std::string& text);
void ShowModal(AppManager& manager, const std::string& header, const std::string& body,
               NotificationType type);

}  // namespace Screens
