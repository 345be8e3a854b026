#pragma once
// Where the shared floating text and modal message are drawn. The template holder installs
// its presenters here; until then nothing is shown.
#include <functional>
#include <string>

#include "model/Enums.h"

namespace Screens {

using FloatingTextPresenter = std::function<void(const std::string& text)>;
using ModalPresenter =
    std::function<void(const std::string& header, const std::string& body, NotificationType type)>;

void SetFloatingTextPresenter(FloatingTextPresenter p);
void SetModalPresenter(ModalPresenter p);
void ShowFloatingText(const std::string& text);
// An empty header reads "Notification".
void ShowModal(const std::string& header, const std::string& body, NotificationType type);

}  // namespace Screens
