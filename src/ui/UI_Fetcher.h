#pragma once
// Layout adaptation: classifies the display by its aspect ratio and adjusts a few elements
// for the wider shapes; and the component that stretches an element over part of its parent.
#include <vector>

#include "engine/canvas.h"
#include "engine/object.h"

class UI_Fetcher : public kinwell::engine::Component {
  KINWELL_COMPONENT(UI_Fetcher)
 public:
  enum class DeviceType : int32_t { MobileLong = 0, MobileShort = 1, Tablet = 2 };
  using Node = kinwell::engine::GameObject;

  DeviceType currentDeviceType = DeviceType::MobileLong;
  float aspectRatio = 0;
  kinwell::engine::CanvasScaler* currentCanvasScaler = nullptr;
  static constexpr float TabletMinValue = 0.65f;
  static constexpr float MobileShortMinValue = 0.5f;
  float iPhoneXSMax = 0.426f, SamsungGalaxyNote9 = 0.486f, MotorollaMotoE = 0.562f,
        LGNexus4 = 0.6f, iPadPro12_9 = 0.749f;

  Node* proxy_editBtn = nullptr;
  Node* proxy_timeTaskTxt = nullptr;
  Node* proxy_M_editBtn = nullptr;
  Node* proxy_multiTaskTxt = nullptr;
  Node* editBtnSimpTask = nullptr;
  Node* timeTaskTxt = nullptr;
  Node* timeTask_Text = nullptr;
  Node* simp_softDivider = nullptr;
  Node* editBtnMultiTask = nullptr;
  Node* multiTaskTxt = nullptr;
  Node* multiTask_Text = nullptr;
  Node* m_softDivider = nullptr;
  Node* mTaskLayoutGroup = nullptr;
  Node* topProfileData = nullptr;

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
  void Inject();
};
