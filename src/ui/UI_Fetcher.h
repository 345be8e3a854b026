/*
 * Declares two independent components that fit elements to the display when they awake. UI_Fetcher
 * holds references to the elements it adjusts and the shape it has found, which its Manage methods
 * depend on. UIRectAnchorInit needs only its own object and two pairs of anchor fractions.
 */
#pragma once
// Layout adaptation: classifies the display by its aspect ratio and adjusts a few elements
// for the wider shapes; and the component that stretches an element over part of its parent.
#include <vector>

#include "engine/canvas.h"
#include "engine/object.h"

class UI_Fetcher : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_Fetcher)
 public:
  // Ordered from the narrowest shape to the widest.
  enum class DeviceType : int32_t { MobileLong = 0, MobileShort = 1, Tablet = 2 };
  using Node = kinwell::engine::GameObject;

  DeviceType currentDeviceType = DeviceType::MobileLong;
  float aspectRatio = 0;
  kinwell::engine::Ref<kinwell::engine::CanvasScaler> currentCanvasScaler;
  // Both limits are inclusive lower bounds in Classify.
  static constexpr float TabletMinValue = 0.65f;
  static constexpr float MobileShortMinValue = 0.5f;
  // Sample ratios that Classify does not read. By its limits the first two are MobileLong, the
  // next two MobileShort and the last Tablet.
  float iPhoneXSMax = 0.426f, SamsungGalaxyNote9 = 0.486f, MotorollaMotoE = 0.562f, LGNexus4 = 0.6f,
        iPadPro12_9 = 0.749f;

  // Markers whose positions are copied to the matching elements below on MobileShort and Tablet.
  kinwell::engine::Ref<Node> proxy_editBtn;
  kinwell::engine::Ref<Node> proxy_timeTaskTxt;
  kinwell::engine::Ref<Node> proxy_M_editBtn;
  kinwell::engine::Ref<Node> proxy_multiTaskTxt;
  kinwell::engine::Ref<Node> editBtnSimpTask;
  // This object gets the new position and box height, while timeTask_Text gets the font size; the
  // multiTask pair is split the same way.
  kinwell::engine::Ref<Node> timeTaskTxt;
  kinwell::engine::Ref<Node> timeTask_Text;
  kinwell::engine::Ref<Node> simp_softDivider;
  kinwell::engine::Ref<Node> editBtnMultiTask;
  kinwell::engine::Ref<Node> multiTaskTxt;
  kinwell::engine::Ref<Node> multiTask_Text;
  kinwell::engine::Ref<Node> m_softDivider;
  kinwell::engine::Ref<Node> mTaskLayoutGroup;
  kinwell::engine::Ref<Node> topProfileData;

  void Awake() override;
  void ConfigureDeviceType();
  void ManageCanvasScaling();
  void ManageCustomPositions();
  void ManageMTaskOpenedLayoutGroup();
  void ManageTopProfileData();

  static DeviceType Classify(float aspect);
};

class UIRectAnchorInit : public kinwell::engine::Component {
  KINWELL_COMPONENT(UIRectAnchorInit)
 public:
  float StartAlpha = 1;
  std::vector<float> Horizontal{0, 1};  // left, right anchor
  std::vector<float> Vertical{0, 1};    // bottom, top anchor

  void Awake() override;
  // Can be run again after the anchor lists change; unlike Awake it leaves the alpha alone.
  void Inject();
};
