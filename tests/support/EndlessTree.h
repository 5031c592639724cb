#pragma once

#include "registry/RegistryService.h"

#include <cstring>
#include <string>
#include <utility>

// A store whose tree never ends: every key has one subkey, named `child`,
// and opening it always succeeds. A ring of keys looks like this to a walk
// by names, and so does a key named "" (which opens its parent again), so a
// walk over it must stop of itself. It counts what a walk did.
class EndlessTree final : public reg::Service {
public:
    explicit EndlessTree(std::string child) : child_(std::move(child)) {}

    int opened = 0;
    int closed = 0;
    int deleted = 0;

    reg::Result createKey(reg::Key, std::string_view, reg::Access, reg::Key* result, reg::Disposition*) override
    {
        return open(result);
    }
    reg::Result openKey(reg::Key, std::string_view, reg::Access, reg::Key* result) override { return open(result); }
    reg::Result closeKey(reg::Key) override
    {
        ++closed;
        return reg::Result::Success;
    }
    reg::Result deleteKey(reg::Key, std::string_view) override
    {
        ++deleted;
        return reg::Result::Success;
    }
    reg::Result setValue(reg::Key, std::string_view, reg::Type, const void*, std::uint32_t) override
    {
        return reg::Result::Success;
    }
    reg::Result queryValue(reg::Key, std::string_view, reg::Type*, void*, std::uint32_t*) override
    {
        return reg::Result::FileNotFound;
    }
    reg::Result deleteValue(reg::Key, std::string_view) override { return reg::Result::FileNotFound; }
    reg::Result enumKey(reg::Key, std::uint32_t index, char* name, std::uint32_t* nameLen) override
    {
        if (index > 0)
            return reg::Result::NoMoreItems;
        if (*nameLen <= child_.size())
            return reg::Result::MoreData;
        std::memcpy(name, child_.c_str(), child_.size() + 1);
        *nameLen = static_cast<std::uint32_t>(child_.size());
        return reg::Result::Success;
    }
    reg::Result enumValue(reg::Key, std::uint32_t, char*, std::uint32_t*, reg::Type*, void*, std::uint32_t*) override
    {
        return reg::Result::NoMoreItems;
    }
    reg::Result queryInfoKey(reg::Key, reg::KeyInfo* info) override
    {
        *info = reg::KeyInfo{1, static_cast<std::uint32_t>(child_.size()), 0, 0, 0, 0};
        return reg::Result::Success;
    }
    // It keeps no change it is asked for, so there is never one to take back.
    reg::Result abandonBatch() override { return reg::Result::Success; }

private:
    reg::Result open(reg::Key* result)
    {
        ++opened;
        *result = static_cast<reg::Key>(0x1000 + 4 * opened);
        return reg::Result::Success;
    }

    std::string child_;
};
