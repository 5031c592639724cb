#include "tests/registry/ServiceBackend.h"
#include "registry/TRegistry.h"
#include "registry/Win32Registry.h"

namespace {

// The system registry, with the keys the suites use removed before and after
// each test, so that tests start from the same empty state as on the hive.
class Win32Backend final : public ServiceBackend {
public:
    Win32Backend() { clear(); }
    ~Win32Backend() override { clear(); }
    reg::Service& service() override { return registry_; }

private:
    void clear()
    {
        TRegistry registry(registry_);
        registry.DeleteKey("FasTest");
        registry.DeleteKey("FormAutoSize");
    }

    reg::Win32Registry registry_;
};

}  // namespace

std::unique_ptr<ServiceBackend> makeServiceBackend() { return std::make_unique<Win32Backend>(); }
