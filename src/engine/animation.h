#pragma once
// Tweened transitions declared in the layout: an Animation component with a duration, a
// start delay and property tracks. A handle is restarted (rewound, delay included, then
// played forward) or played backwards from where it stands; `Animations` does the same for
// every live animation registered under a text id.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"

namespace kinwell::engine {

// One animated property: "alpha", "scale", "scale.x", "scale.y", "position.x",
// "position.y", "fill" (image fill), "groupAlpha" (transparency group), "fontSize".
struct AnimationTrack {
  std::string property;
  float from = 0, to = 1;
  std::string ease = "outQuad";  // "linear", "outQuad", "inQuad", "inOutQuad", "outBack"
  std::string target;            // "" the animation's node, ".." its parent, or a child's name
};
void from_json(const nlohmann::json& j, AnimationTrack& t);
void to_json(nlohmann::json& j, const AnimationTrack& t);

class Animation : public Component {
  KINWELL_COMPONENT(Animation)
 public:
  std::string id;
  float duration = 0.3f;
  float delay = 0;
  bool playOnAwake = false;
  // Applies the tracks' start values when created, so a hidden-at-first element starts hidden.
  bool applyStartOnAwake = false;
  // Moves a screen, sheet, modal or popup: what it covers waits while it plays (see InputGate).
  bool transition = false;
  std::vector<AnimationTrack> tracks;

  void Awake() override;
  void OnDestroy() override;
  ~Animation() override;

  void Restart();        // rewind (delay included) and play forward
  void PlayForward();    // from where it stands towards the end
  void PlayBackwards();  // from where it stands back to the start
  void Rewind();         // back to the start, stopped
  bool IsPlaying() const { return playing_; }
  bool PlayingBackwards() const { return backwards_; }
  // The node a track moves: the animation's own node, its parent ("..") or a named child.
  GameObject* TargetOf(const AnimationTrack& track) const;
  // Where the animation stands: 0 start .. 1 end.
  float Progress() const { return duration > 0 ? elapsed_ / duration : (elapsed_ > 0 ? 1.f : 0.f); }

  // Advances by dt game seconds and applies the tracks.
  void Tick(double dt);
  void Apply();

 private:
  void Started();
  void SetPlaying(bool on);
  Scene* scene_ = nullptr;
  uint64_t seq_ = 0;                  // creation order: the order animations tick in
  uint64_t startFrame_ = UINT64_MAX;  // an animation started in a frame moves from the next
  bool playing_ = false;
  bool backwards_ = false;
  double wait_ = 0;     // delay still to wait
  double elapsed_ = 0;  // 0 .. duration
};

// Animations by text id, in the active scene; with `within`, only those inside that node,
// so that a window moves its own pieces and not another open window's.
struct Animations {
  static int Restart(const std::string& id, const GameObject* within = nullptr);
  static int PlayForward(const std::string& id, const GameObject* within = nullptr);
  static int PlayBackwards(const std::string& id, const GameObject* within = nullptr);
  static std::vector<Animation*> WithId(const std::string& id, const GameObject* within = nullptr);
  // Ticks the playing animations of `scene`.
  static void TickAll(Scene& scene, double dt);
  static bool AnyPlaying(const Scene& scene);
};

}  // namespace kinwell::engine
