#pragma once

#include <exception>
#include <functional>

// The one place where handlers are called. No exception ever leaves a
// handler into the event loop: what a handler raises is shown in the
// application's error box (with no application, on the standard error
// stream) and goes no further.
namespace toolkit {

// Calls a handler and reports what it raised.
void dispatch(const std::function<void()>& handler) noexcept;

// The two halves of dispatch, for a caller that must know when the handler
// is done before the box (and its event loop) is shown: callHandler calls it
// and returns what it raised; report shows that, if anything.
std::exception_ptr callHandler(const std::function<void()>& handler) noexcept;
void report(const std::exception_ptr& error) noexcept;

}  // namespace toolkit
