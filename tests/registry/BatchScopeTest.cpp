// The batch guard: it ends exactly the batch it began, once, and a commit
// that fails, or a store that cannot take a batch back, reaches the caller
// that finishes or abandons it.

#include "registry/BatchScope.h"

#include <gtest/gtest.h>

#include <optional>

using reg::Key;
using reg::Result;

namespace {

// A service that only answers batches, as told, and counts them. Without
// an answer for abandoning, it answers as any store that does not say.
class BatchCounter final : public reg::Service {
public:
    BatchCounter(Result beginAnswer, Result endAnswer, std::optional<Result> abandonAnswer)
        : beginAnswer_(beginAnswer), endAnswer_(endAnswer), abandonAnswer_(abandonAnswer)
    {}

    std::optional<reg::BatchMode> mode;
    int ends = 0;
    int abandons = 0;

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
    Result abandonBatch() override
    {
        ++abandons;
        return abandonAnswer_ ? *abandonAnswer_ : Service::abandonBatch();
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
    std::optional<Result> abandonAnswer_;
};

TEST(BatchScope, EndsTheBatchItBeganOnceAndHandsOnWhatEndingAnswered)
{
    using Mode = reg::BatchMode;
    enum class End { Left, Finished, Abandoned };
    struct Case {
        const char* what;
        Mode mode;
        Result begin;
        Result end;
        std::optional<Result> abandon;  // the store's answer; none: the service's own
        End how;                        // how the scope is ended before it goes
        Result answer;                  // what finish() or abandon() gave
        bool activeAfter;               // active() then, or at the scope's end without it
        int ends;                       // endBatch calls once the scope has gone
        int abandons;                   // abandonBatch calls then
    };
    using enum Result;
    const Case cases[] = {
        {"a commit that succeeds", Mode::Write, Success, Success, {}, End::Finished, Success, false, 1, 0},
        {"a commit that fails", Mode::Write, Success, Busy, {}, End::Finished, Busy, false, 1, 0},
        {"a scope left without finishing", Mode::Write, Success, CantWrite, {}, End::Left, {}, true, 1, 0},
        {"a batch that could not begin", Mode::Write, Busy, Success, {}, End::Finished, Success, false, 0, 0},
        {"one that could not begin, left", Mode::Write, Busy, Success, {}, End::Left, {}, false, 0, 0},
        {"a reading scope", Mode::Read, Success, Success, {}, End::Left, {}, true, 1, 0},
        {"a batch taken back", Mode::Write, Success, Success, Success, End::Abandoned, Success, false, 0, 1},
        {"one it cannot take back", Mode::Write, Success, Success, {}, End::Abandoned, NotSupported, false, 0, 1},
        {"one not begun, abandoned", Mode::Write, Busy, Success, Success, End::Abandoned, Success, false, 0, 0},
    };
    for (const Case& c : cases) {
        BatchCounter service(c.begin, c.end, c.abandon);
        {
            reg::BatchScope scope(service, c.mode);
            EXPECT_EQ(service.mode, c.mode) << c.what;
            EXPECT_EQ(scope.begun(), c.begin) << c.what;
            if (c.how != End::Left) {
                EXPECT_EQ(c.how == End::Finished ? scope.finish() : scope.abandon(), c.answer) << c.what;
                // Ending again, either way, has nothing left to end.
                EXPECT_EQ(scope.finish(), Result::Success) << c.what;
                EXPECT_EQ(scope.abandon(), Result::Success) << c.what;
            }
            EXPECT_EQ(scope.active(), c.activeAfter) << c.what;
        }
        EXPECT_EQ(service.ends, c.ends) << c.what;
        EXPECT_EQ(service.abandons, c.abandons) << c.what;
    }
}

}  // namespace
