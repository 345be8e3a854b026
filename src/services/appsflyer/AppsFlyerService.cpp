/*
 * Counts each non-empty token and records that one arrived, keeping the token's text out of both
 * the entry and the line.
 */
#include "services/appsflyer/AppsFlyerService.h"

#include <nlohmann/json.hpp>

#include "services/analytics_record.h"

namespace kinwell::services {

void AppsFlyerService::UpdateServerUninstallToken(const std::string& token) {
  if (token.empty()) return;
  updates_.fetch_add(1);
  RecordAnalytics(ctx_.dataDir, {{"sdk", "appsflyer"}, {"event", "token-updated"}},
                  "appsflyer token-updated");
}

}  // namespace kinwell::services
