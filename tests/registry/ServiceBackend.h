#pragma once

#include "registry/RegistryService.h"

#include <memory>

// The store the shared service and accessor suites run against. Each test
// gets a store in which the keys the suites use ("FasTest" and
// "FormAutoSize" under the root) do not exist.
class ServiceBackend {
public:
    virtual ~ServiceBackend() = default;
    virtual reg::Service& service() = 0;
};

std::unique_ptr<ServiceBackend> makeServiceBackend();
