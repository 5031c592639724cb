// The batch guard: it ends exactly the batch it began, once, and a commit
// that fails reaches the caller that finishes it.

#include "registry/BatchScope.h"

#include <gtest/gtest.h>

#include <optional>

using reg::Key;
using reg::Result;

namespace {

// A service that only answers batches, as told, and counts them.
class BatchCounter final : public reg::Service {
public:
    BatchCounter(Result beginAnswer, Result endAnswer) : beginAnswer_(beginAnswer), endAnswer_(endAnswer) {}

    std::optional<reg::BatchMode> mode;
    int ends = 0;

    Result beginBatch(reg::BatchMode asked) override
    {
        mode = asked;
        return beginAnswer_;
    }
    Result endBatch() override
    {
        ++ends;
        return endAnswer_;
    }

    Result createKey(Key, std::string_view, reg::Access, Key*, reg::Disposition*) override { return kUnused; }
    Result openKey(Key, std::string_view, reg::Access, Key*) override { return kUnused; }
    Result closeKey(Key) override { return kUnused; }
    Result deleteKey(Key, std::string_view) override { return kUnused; }
    Result setValue(Key, std::string_view, reg::Type, const void*, std::uint32_t) override { return kUnused; }
    Result queryValue(Key, std::string_view, reg::Type*, void*, std::uint32_t*) override { return kUnused; }
    Result deleteValue(Key, std::string_view) override { return kUnused; }
    Result enumKey(Key, std::uint32_t, char*, std::uint32_t*) override { return kUnused; }
    Result enumValue(Key, std::uint32_t, char*, std::uint32_t*, reg::Type*, void*, std::uint32_t*) override
    {
        return kUnused;
    }
    Result queryInfoKey(Key, reg::KeyInfo*) override { return kUnused; }

private:
    static constexpr Result kUnused = Result::InvalidHandle;
    Result beginAnswer_;
    Result endAnswer_;
};

TEST(BatchScope, EndsTheBatchItBeganOnceAndHandsOnWhatEndingAnswered)
{
    using Mode = reg::BatchMode;
    struct Case {
        const char* what;
        Mode mode;
        Result begin;
        Result end;
        bool finished;        // finish() called before the scope goes
        Result finishAnswer;  // what it gave
        bool activeAfter;     // active() then, or at the scope's end without it
        int ends;             // endBatch calls once the scope has gone
    };
    const Case cases[] = {
        {"a commit that succeeds", Mode::Write, Result::Success, Result::Success, true, Result::Success, false, 1},
        {"a commit that fails", Mode::Write, Result::Success, Result::Busy, true, Result::Busy, false, 1},
        {"a scope left without finishing", Mode::Write, Result::Success, Result::CantWrite, false, {}, true, 1},
        {"a batch that could not begin", Mode::Write, Result::Busy, Result::Success, true, Result::Success, false, 0},
        {"one that could not begin, left", Mode::Write, Result::Busy, Result::Success, false, {}, false, 0},
        {"a reading scope", Mode::Read, Result::Success, Result::Success, false, {}, true, 1},
    };
    for (const Case& c : cases) {
        BatchCounter service(c.begin, c.end);
        {
            reg::BatchScope scope(service, c.mode);
            EXPECT_EQ(service.mode, c.mode) << c.what;
            EXPECT_EQ(scope.begun(), c.begin) << c.what;
            if (c.finished) {
                EXPECT_EQ(scope.finish(), c.finishAnswer) << c.what;
                // Finishing again has nothing left to end.
                EXPECT_EQ(scope.finish(), Result::Success) << c.what;
            }
            EXPECT_EQ(scope.active(), c.activeAfter) << c.what;
        }
        EXPECT_EQ(service.ends, c.ends) << c.what;
    }
}

}  // namespace
