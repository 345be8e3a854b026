/*
 * Keeps one replaceable presenter each for floating text and modal messages and forwards calls to
 * them.
 */
#include "ui/Screens.h"

namespace Screens {
namespace {
// Built on first use, so a presenter can be installed even during static initialisation.
FloatingTextPresenter& FloatingText() {
  static FloatingTextPresenter p;
  return p;
}
ModalPresenter& Modal() {
  static ModalPresenter p;
  return p;
}
}  // namespace

void SetFloatingTextPresenter(FloatingTextPresenter p) { FloatingText() = std::move(p); }
void SetModalPresenter(ModalPresenter p) { Modal() = std::move(p); }

void ShowFloatingText(const std::string& text) {
  // Calling an empty std::function would throw, hence the test.
  if (FloatingText()) FloatingText()(text);
}

void ShowModal(const std::string& header, const std::string& body, NotificationType type) {
  if (Modal()) Modal()(header.empty() ? "Notification" : header, body, type);
}

}  // namespace Screens
