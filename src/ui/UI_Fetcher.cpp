/*
 * Adapts the layout to the shape of the screen once, on Awake. The view's aspect ratio is sorted
 * into one of three device classes, and the later steps read that class to set the canvas
 * matching, move and resize task widgets and enlarge tablet parts. Nodes that are not wired are
 * passed over one by one, so the rest of the layout is still applied. A second component,
 * independent of the first, stretches its own node between given anchors and sets its starting
 * alpha.
 */
#include "ui/UI_Fetcher.h"

#include <nlohmann/json.hpp>

#include "engine/runtime.h"

using kinwell::engine::GameObject;
using kinwell::engine::Rect;
using kinwell::engine::Vec2;

// Bounds are tested from narrow to wide with a strict less-than, so a ratio equal to a bound falls
// in the wider class.
UI_Fetcher::DeviceType UI_Fetcher::Classify(float aspect) {
  if (aspect < MobileShortMinValue) return DeviceType::MobileLong;
  if (aspect < TabletMinValue) return DeviceType::MobileShort;
  return DeviceType::Tablet;
}

void UI_Fetcher::Awake() {
  // The scaler shares the adapter's node.
  currentCanvasScaler = gameObject->GetComponent<kinwell::engine::CanvasScaler>();
  // Must come first: the four steps below branch on currentDeviceType.
  ConfigureDeviceType();
  ManageCanvasScaling();
  ManageCustomPositions();
  ManageMTaskOpenedLayoutGroup();
  ManageTopProfileData();
}

void UI_Fetcher::ConfigureDeviceType() {
  auto* rt = kinwell::engine::Runtime::TryCurrent();
  // Without a current runtime a tall phone is assumed: 390 / 844 is about 0.46.
  aspectRatio = static_cast<float>(rt ? rt->viewAspect : 390.0 / 844.0);
  currentDeviceType = Classify(aspectRatio);
}

void UI_Fetcher::ManageCanvasScaling() {
  if (currentCanvasScaler)
    currentCanvasScaler->matchWidthOrHeight = currentDeviceType == DeviceType::Tablet ? 1.f : 0.f;
}

namespace {
// Gives a node without a rect a default one, so that callers can write to it; n must not be null.
Rect& RectOf(GameObject* n) {
  if (!n->rect) n->rect.emplace();
  return *n->rect;
}
// Writes both axes, so a caller that wants only a new height passes the present width back in.
void SetHeight(GameObject* box, float height, float width) {
  if (!box) return;
  RectOf(box).SetSizeDelta({width, height});
}
void SetFont(GameObject* t, float size) {
  if (!t) return;
  if (!t->text) t->text.emplace();
  t->text->fontSize = size;
}
}  // namespace

void UI_Fetcher::ManageCustomPositions() {
  // MobileLong keeps the positions, heights and fonts it came with; the other two classes take
  // theirs from proxy nodes and fixed sizes.
  if (currentDeviceType == DeviceType::MobileShort || currentDeviceType == DeviceType::Tablet) {
    if (editBtnSimpTask && proxy_editBtn) editBtnSimpTask->position = proxy_editBtn->position;
    if (timeTaskTxt && proxy_timeTaskTxt) timeTaskTxt->position = proxy_timeTaskTxt->position;
    // The null test cannot be left to SetHeight: RectOf dereferences the node while the arguments
    // are evaluated.
    if (timeTaskTxt) SetHeight(timeTaskTxt, 136.8f, RectOf(timeTaskTxt).SizeDelta().x);
    SetFont(timeTask_Text, 105);
    if (simp_softDivider) RectOf(simp_softDivider).offsetMax = {0, 187};
    if (editBtnMultiTask && proxy_M_editBtn) editBtnMultiTask->position = proxy_M_editBtn->position;
    if (multiTaskTxt && proxy_multiTaskTxt) multiTaskTxt->position = proxy_multiTaskTxt->position;
    if (multiTaskTxt) {
      // Takes the width of timeTaskTxt when that node exists, so that both boxes are equally wide.
      const float width =
          timeTaskTxt ? RectOf(timeTaskTxt).SizeDelta().x : RectOf(multiTaskTxt).SizeDelta().x;
      SetHeight(multiTaskTxt, 136.8f, width);
    }
    SetFont(multiTask_Text, 105);
  }
  // Runs for all three classes, and only the upper offset depends on the class. Anchors and
  // offsets belong together, as offsets are measured from the anchors.
  if (m_softDivider) {
    Rect& r = RectOf(m_softDivider);
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.offsetMin = {-5.5f, 0};
    r.offsetMax = {0, currentDeviceType == DeviceType::MobileLong ? -1151.f : -882.f};
  }
}

void UI_Fetcher::ManageMTaskOpenedLayoutGroup() {
  if (currentDeviceType != DeviceType::Tablet || !mTaskLayoutGroup) return;
  // A group made here starts from its defaults; only one inset and the spacing are then set.
  if (!mTaskLayoutGroup->layoutGroup) mTaskLayoutGroup->layoutGroup.emplace();
  mTaskLayoutGroup->layoutGroup->insets[2] = 118;
  mTaskLayoutGroup->layoutGroup->spacing = 76.5f;
}

void UI_Fetcher::ManageTopProfileData() {
  if (currentDeviceType == DeviceType::Tablet && topProfileData)
    topProfileData->scale = {1.38f, 1.38f};
}

void UIRectAnchorInit::Awake() {
  if (gameObject->group) gameObject->group->alpha = StartAlpha;
  Inject();
}

void UIRectAnchorInit::Inject() {
  // Each list needs a minimum and a maximum. With fewer the rect stays as it was, though Awake has
  // already set the alpha; entries past the second are ignored.
  if (Horizontal.size() < 2 || Vertical.size() < 2) return;
  Rect r;
  r.anchorMin = {Horizontal[0], Vertical[0]};
  r.anchorMax = {Horizontal[1], Vertical[1]};
  r.offsetMin = {0, 0};
  r.offsetMax = {0, 0};
  // Replaces the whole rect. With zero offsets the node spans exactly its anchors: Horizontal
  // values of 0.1 and 0.9 make it 80% of the parent's width.
  gameObject->rect = r;
  gameObject->position = {0, 0};
}

KINWELL_CLASS_TABLE(UI_Fetcher, .Field("currentDeviceType", &UI_Fetcher::currentDeviceType)
                                    .Field("aspectRatio", &UI_Fetcher::aspectRatio)
                                    .Field("iPhoneXSMax", &UI_Fetcher::iPhoneXSMax)
                                    .Field("SamsungGalaxyNote9", &UI_Fetcher::SamsungGalaxyNote9)
                                    .Field("MotorollaMotoE", &UI_Fetcher::MotorollaMotoE)
                                    .Field("LGNexus4", &UI_Fetcher::LGNexus4)
                                    .Field("iPadPro12_9", &UI_Fetcher::iPadPro12_9)
                                    .Ref("proxy_editBtn", &UI_Fetcher::proxy_editBtn)
                                    .Ref("proxy_timeTaskTxt", &UI_Fetcher::proxy_timeTaskTxt)
                                    .Ref("proxy_M_editBtn", &UI_Fetcher::proxy_M_editBtn)
                                    .Ref("proxy_multiTaskTxt", &UI_Fetcher::proxy_multiTaskTxt)
                                    .Ref("editBtnSimpTask", &UI_Fetcher::editBtnSimpTask)
                                    .Ref("timeTaskTxt", &UI_Fetcher::timeTaskTxt)
                                    .Ref("timeTask_Text", &UI_Fetcher::timeTask_Text)
                                    .Ref("simp_softDivider", &UI_Fetcher::simp_softDivider)
                                    .Ref("editBtnMultiTask", &UI_Fetcher::editBtnMultiTask)
                                    .Ref("multiTaskTxt", &UI_Fetcher::multiTaskTxt)
                                    .Ref("multiTask_Text", &UI_Fetcher::multiTask_Text)
                                    .Ref("m_softDivider", &UI_Fetcher::m_softDivider)
                                    .Ref("mTaskLayoutGroup", &UI_Fetcher::mTaskLayoutGroup)
                                    .Ref("topProfileData", &UI_Fetcher::topProfileData))
KINWELL_CLASS_TABLE(UIRectAnchorInit, .Field("StartAlpha", &UIRectAnchorInit::StartAlpha)
                                          .Field("Horizontal", &UIRectAnchorInit::Horizontal)
                                          .Field("Vertical", &UIRectAnchorInit::Vertical)
                                          .Action("Inject", &UIRectAnchorInit::Inject))
