/*
 * Gives Service default batch and wait calls, under which every call is final, and keeps one
 * process-wide Service that is made for the platform on first use.
 */
#include "registry/RegistryService.h"

#ifdef _WIN32
#include "registry/Win32Registry.h"
#else
#include "registry/HiveLocation.h"
#include "registry/SqliteHive.h"
#endif

namespace reg {

Result Service::beginBatch(BatchMode) { return Result::Success; }

Result Service::endBatch() { return Result::Success; }

Result Service::abandonBatch() { return Result::NotSupported; }

void Service::limitWaits(std::optional<std::chrono::steady_clock::time_point>) {}

namespace {

// userRegistry and setUserRegistry share this one slot.
std::unique_ptr<Service>& processRegistry()
{
    static std::unique_ptr<Service> instance;
    return instance;
}

}  // namespace

Service& userRegistry()
{
    auto& instance = processRegistry();
    if (!instance) {
#ifdef _WIN32
        instance = std::make_unique<Win32Registry>();
#else
        instance = std::make_unique<SqliteHive>(defaultHivePath());
#endif
    }
    return *instance;
}

std::unique_ptr<Service> setUserRegistry(std::unique_ptr<Service> service)
{
    // Moving the instance out leaves the slot null before the new service takes it; the previous
    // service, possibly null, goes back to the caller.
    auto previous = std::move(processRegistry());
    processRegistry() = std::move(service);
    return previous;
}

}  // namespace reg
