#pragma once
// Stand-in for the AppsFlyer SDK: the uninstall-tracking token. The token is a secret of
// the device: it is neither logged nor written to the events file.
#include <atomic>

#include "services/service.h"

namespace kinwell::services {

class AppsFlyerService : public Service {
 public:
  explicit AppsFlyerService(ServiceContext ctx) : ctx_(std::move(ctx)) {}
  std::string Name() const override { return "appsflyer"; }
  // Thread-safe: called from whatever thread the messaging token arrives on.
  void UpdateServerUninstallToken(const std::string& token);
  int TokenUpdates() const { return updates_.load(); }

 private:
  ServiceContext ctx_;
  std::atomic<int> updates_{0};
};

}  // namespace kinwell::services
