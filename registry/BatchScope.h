#pragma once

#include "registry/RegistryService.h"

namespace reg {

// One batch of a service's calls for the span of a scope. A batch that could
// not begin leaves the calls to stand on their own, as TRegistry does; the
// caller that needs the batch asks begun(). Only a batch that began is ended.
//
// Ending one that wrote is its commit, and a commit can fail: a scope that
// writes ends with finish() and reports what it answers, or takes its changes
// back with abandon(). The destructor ends a batch that neither did, for a
// scope left early or one that only read, and has no one to tell when that
// fails.
class BatchScope {
public:
    BatchScope(Service& service, BatchMode mode)
        : service_(service), begun_(service.beginBatch(mode)), active_(begun_ == Result::Success)
    {}
    ~BatchScope() { static_cast<void>(finish()); }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

    // What beginning the batch answered.
    Result begun() const { return begun_; }
    // Whether the batch began and has not been ended yet.
    bool active() const { return active_; }

    // Ends the batch now. A failure means its changes were discarded.
    // Success when there was no batch to end.
    [[nodiscard]] Result finish()
    {
        if (!active_)
            return Result::Success;
        active_ = false;
        return service_.endBatch();
    }
    // Ends the batch now and takes back what its calls changed, answering
    // what the service's abandonBatch does: NotSupported from a store whose
    // calls stand as they were made. Success when there was no batch to end.
    [[nodiscard]] Result abandon()
    {
        if (!active_)
            return Result::Success;
        active_ = false;
        return service_.abandonBatch();
    }

private:
    Service& service_;
    Result begun_;
    bool active_;
};

}  // namespace reg
