#include "services/service.h"

namespace kinwell::services {
namespace {
std::vector<ServiceFactory>& Factories() {
  static std::vector<ServiceFactory> f;
  return f;
}
std::vector<std::unique_ptr<Service>>* g_current = nullptr;
}  // namespace

void SetCurrentServices(std::vector<std::unique_ptr<Service>>* services) { g_current = services; }
std::vector<std::unique_ptr<Service>>* CurrentServices() { return g_current; }

void RegisterServiceFactory(ServiceFactory factory) { Factories().push_back(std::move(factory)); }

std::vector<std::unique_ptr<Service>> MakeServices(const ServiceContext& ctx) {
  std::vector<std::unique_ptr<Service>> out;
  for (auto& f : Factories()) out.push_back(f(ctx));
  return out;
}

}  // namespace kinwell::services
