/*
 * Plays animations by moving an elapsed time between 0 and the duration and writing eased values
 * into game objects. Awake enters each animation in its scene under a sequence number: one map
 * serves lookup by id, the other holds those playing. The play calls set direction and state,
 * TickAll advances the playing ones each frame, and Apply does the writing. OnDestroy must take
 * the raw pointers out of both maps before the object goes.
 */
#include "engine/animation.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/loop.h"
#include "engine/runtime.h"

namespace kinwell::engine {
namespace {

// Must match the branches in Apply: a name added only here would load without error and then move
// nothing.
const std::vector<std::string>& Properties() {
  static const std::vector<std::string> p = {"alpha",   "scale",      "scale.x",
                                             "scale.y", "position.x", "position.y",
                                             "fill",    "groupAlpha", "fontSize"};
  return p;
}
const std::vector<std::string>& Eases() {
  static const std::vector<std::string> e = {"linear", "outQuad", "inQuad", "inOutQuad", "outBack"};
  return e;
}

// A name not matched above the last line gets outQuad, which gives 0.75 at t = 0.5. outBack
// overshoots: at 0.5 it gives about 1.088, so a track from 0 to 100 passes 108 before settling at
// 100.
float Ease(const std::string& e, float t) {
  if (e == "linear") return t;
  if (e == "inQuad") return t * t;
  if (e == "inOutQuad") return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
  if (e == "outBack") {
    const float c1 = 1.70158f, c3 = c1 + 1;
    return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
  }
  return 1 - (1 - t) * (1 - t);
}

// Gives null when the root has no parent or the name is not found; Apply then skips the track.
GameObject* TrackTarget(GameObject* self, const std::string& target) {
  if (target.empty()) return self;
  if (target == "..") return self->parent;
  return self->Find(target);
}

}  // namespace

void from_json(const nlohmann::json& j, AnimationTrack& t) {
  t.property = j.at("property").get<std::string>();
  // Names are checked at load, so a misspelt property or ease fails there instead of being ignored
  // during play.
  if (std::find(Properties().begin(), Properties().end(), t.property) == Properties().end())
    throw nlohmann::json::type_error::create(
        302, fmt::format("unknown animated property '{}'", t.property), &j);
  t.from = j.value("from", 0.f);
  t.to = j.value("to", 1.f);
  t.ease = j.value("ease", std::string("outQuad"));
  if (std::find(Eases().begin(), Eases().end(), t.ease) == Eases().end())
    throw nlohmann::json::type_error::create(302, fmt::format("unknown ease '{}'", t.ease), &j);
  t.target = j.value("target", std::string());
}

void to_json(nlohmann::json& j, const AnimationTrack& t) {
  j = {{"property", t.property}, {"from", t.from}, {"to", t.to}, {"ease", t.ease}};
  if (!t.target.empty()) j["target"] = t.target;
}

namespace {
uint64_t g_nextAnimationSeq = 1;
}  // namespace

// A repeat after an earlier OnDestroy does nothing, because scene_ is null by then.
Animation::~Animation() { OnDestroy(); }

void Animation::Awake() {
  scene_ = ActiveScene();
  seq_ = g_nextAnimationSeq++;
  if (scene_) {
    scene_->animations.emplace(seq_, this);
    // An animation started before Awake had no scene to enter; SetPlaying kept only the flag, and
    // the entry is made up for here.
    if (playing_) scene_->playing.emplace(seq_, this);
  }
  if (applyStartOnAwake) Apply();
  if (playOnAwake) Restart();
}

void Animation::OnDestroy() {
  if (scene_) {
    scene_->animations.erase(seq_);
    scene_->playing.erase(seq_);
  }
  scene_ = nullptr;
}

void Animation::SetPlaying(bool on) {
  playing_ = on;
  if (!scene_) return;
  if (on) scene_->playing.emplace(seq_, this);
  else scene_->playing.erase(seq_);
}

// Tick ignores the frame of the start, since that frame's dt covers time before it: started in
// frame 10, it first moves in frame 11. Without a loop, UINT64_MAX stands for no frame.
void Animation::Started() {
  auto* rt = Runtime::TryCurrent();
  startFrame_ = rt && rt->loop ? rt->loop->FrameCount() : UINT64_MAX;
}

void Animation::Restart() {
  Started();
  elapsed_ = 0;
  wait_ = delay;
  backwards_ = false;
  SetPlaying(true);
  Apply();
}

// Goes on from the present position without the delay. At the end already, it does not play,
// except with a zero duration, where the next Tick puts it at its end.
void Animation::PlayForward() {
  Started();
  backwards_ = false;
  wait_ = 0;
  SetPlaying(elapsed_ < duration || duration <= 0);
}

void Animation::PlayBackwards() {
  Started();
  backwards_ = true;
  wait_ = 0;
  // At position 0 there is nothing to play back.
  SetPlaying(elapsed_ > 0);
}

void Animation::Rewind() {
  elapsed_ = 0;
  SetPlaying(false);
  Apply();
}

void Animation::Tick(double dt) {
  if (!playing_) return;
  if (auto* rt = Runtime::TryCurrent(); rt && rt->loop && rt->loop->FrameCount() == startFrame_)
    return;
  if (!backwards_ && wait_ > 0) {
    wait_ -= dt;
    // With 0.010 left to wait and a dt of 0.016, the animation advances 0.006 in this same frame.
    // A remainder up to 1e-9 counts as finished, so rounding does not cost another frame.
    if (wait_ > 1e-9) return;
    dt = -wait_;  // what is left of this frame after the delay
    wait_ = 0;
  }
  if (backwards_) {
    elapsed_ = std::max(0.0, elapsed_ - dt);
    if (elapsed_ <= 0) SetPlaying(false);
  } else {
    // A zero duration finishes in one tick; the 1 is a non-zero mark that lets PlayBackwards start
    // afterwards.
    elapsed_ = duration > 0 ? std::min<double>(duration, elapsed_ + dt) : 1;
    if (duration <= 0 || elapsed_ >= duration) SetPlaying(false);
  }
  Apply();
}

void Animation::Apply() {
  if (!gameObject) return;
  const float t = std::clamp(Progress(), 0.f, 1.f);
  for (const auto& tr : tracks) {
    GameObject* node = TrackTarget(gameObject, tr.target);
    if (!node) continue;
    // From 0.5 to 1 with outQuad at t = 0.5 gives 0.5 + 0.5 * 0.75 = 0.875. Tracks run in order,
    // so the later of two on one property wins.
    const float v = tr.from + (tr.to - tr.from) * Ease(tr.ease, t);
    if (tr.property == "alpha") node->alpha = v;
    else if (tr.property == "scale") node->scale = {v, v};
    else if (tr.property == "scale.x") node->scale.x = v;
    else if (tr.property == "scale.y") node->scale.y = v;
    else if (tr.property == "position.x") node->position.x = v;
    else if (tr.property == "position.y") node->position.y = v;
    else if (tr.property == "fill") {
      if (node->image) node->image->fill = v;
    } else if (tr.property == "groupAlpha") {
      if (node->group) node->group->alpha = v;
    } else if (tr.property == "fontSize") {
      if (node->text) node->text->fontSize = v;
    }
  }
}

GameObject* Animation::TargetOf(const AnimationTrack& track) const {
  return gameObject ? TrackTarget(gameObject, track.target) : nullptr;
}

namespace {
bool IsUnder(const GameObject* node, const GameObject* root) {
  for (; node; node = node->parent)
    if (node == root) return true;
  return false;
}
}  // namespace

// Leaves out animations whose object is doomed. A null `within` means the whole scene; otherwise
// the root itself counts as inside.
std::vector<Animation*> Animations::WithId(const std::string& id, const GameObject* within) {
  std::vector<Animation*> out;
  if (Scene* s = ActiveScene())
    for (auto& [seq, a] : s->animations)
      if (a->id == id && !Doomed(a->gameObject) && (!within || IsUnder(a->gameObject, within)))
        out.push_back(a);
  return out;
}

// The count is of matches, so 0 means that no animation has this id there.
int Animations::Restart(const std::string& id, const GameObject* within) {
  auto all = WithId(id, within);
  for (auto* a : all) a->Restart();
  return static_cast<int>(all.size());
}
int Animations::PlayForward(const std::string& id, const GameObject* within) {
  auto all = WithId(id, within);
  for (auto* a : all) a->PlayForward();
  return static_cast<int>(all.size());
}
int Animations::PlayBackwards(const std::string& id, const GameObject* within) {
  auto all = WithId(id, within);
  for (auto* a : all) a->PlayBackwards();
  return static_cast<int>(all.size());
}

void Animations::TickAll(Scene& scene, double dt) {
  // Copied: an animation that ends leaves the map while it is walked.
  std::vector<std::pair<uint64_t, Animation*>> now(scene.playing.begin(), scene.playing.end());
  // An earlier tick may have stopped or destroyed this one, leaving the copied pointer stale. The
  // sequence number is looked up first and is not reused, so the pointer is touched only while its
  // entry stands.
  for (auto& [seq, a] : now)
    if (scene.playing.count(seq)) a->Tick(dt);
}

bool Animations::AnyPlaying(const Scene& scene) { return !scene.playing.empty(); }

}  // namespace kinwell::engine

using kinwell::engine::Animation;
KINWELL_CLASS_TABLE(Animation, .Field("id", &Animation::id)
                                   .Field("duration", &Animation::duration)
                                   .Field("delay", &Animation::delay)
                                   .Field("playOnAwake", &Animation::playOnAwake)
                                   .Field("applyStartOnAwake", &Animation::applyStartOnAwake)
                                   .Field("transition", &Animation::transition)
                                   .Field("tracks", &Animation::tracks)
                                   .Action("Restart", &Animation::Restart)
                                   .Action("PlayForward", &Animation::PlayForward)
                                   .Action("PlayBackwards", &Animation::PlayBackwards))
