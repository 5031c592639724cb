#pragma once

#include "tests/registry/ServiceBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A test on the shared suites' store: the handles it opens through
// keep() are closed when it ends, and subkeys() lists a key's subkeys'
// names, byte for byte, in the store's order.
class ServiceFixture : public ::testing::Test {
protected:
    reg::Service& service() { return backend_->service(); }

    reg::Key keep(reg::Key key)
    {
        handles_.push_back(key);
        return key;
    }

    std::vector<std::string> subkeys(reg::Key key)
    {
        std::vector<std::string> names;
        std::string name(reg::kMaxKeyNameBytes + 1, '\0');
        for (std::uint32_t index = 0;; ++index) {
            auto length = static_cast<std::uint32_t>(name.size());
            const reg::Result result = service().enumKey(key, index, name.data(), &length);
            if (result != reg::Result::Success) {
                EXPECT_EQ(result, reg::Result::NoMoreItems);
                break;
            }
            names.emplace_back(name.data(), length);
        }
        return names;
    }

    void TearDown() override
    {
        for (const reg::Key key : handles_)
            service().closeKey(key);
    }

private:
    std::unique_ptr<ServiceBackend> backend_ = makeServiceBackend();
    std::vector<reg::Key> handles_;
};
