#pragma once
// Stand-ins for the platform's outside services. Each keeps its state in the data or
// cloud directory, has settings for its outcomes, and shows what it received.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/result.h"

namespace kinwell::services {

struct ServiceContext {
  std::string dataDir;
  std::string cloudDir;
};

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string Name() const = 0;
  // `service NAME KEY VALUE...`; refused when the setting is unknown or its value does not fit.
  virtual engine::Result<> Apply(const std::string& key, const std::vector<std::string>& values) {
    (void)values;
    return engine::Fail("unknown setting '" + key + "'");
  }
  // "KEY VALUES — what it does" lines for the help text.
  virtual std::vector<std::string> SettingsHelp() const { return {}; }
  virtual void OnLaunch() {}
  virtual void OnQuit() {}
};

// One of each stand-in; each session makes its own.
std::vector<std::unique_ptr<Service>> MakeServices(const ServiceContext& ctx);
// Every stand-in's settings, for `kinwell script --help`.
std::string SettingsHelpText();

// The open session's stand-ins, for the app's platform adapters.
void SetCurrentServices(std::vector<std::unique_ptr<Service>>* services);
std::vector<std::unique_ptr<Service>>* CurrentServices();

template <typename T>
T* FindService() {
  if (auto* all = CurrentServices())
    for (auto& s : *all)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
  return nullptr;
}

}  // namespace kinwell::services
