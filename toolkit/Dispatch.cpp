/*
 * Runs handlers so that nothing they throw escapes. callHandler captures the exception, report
 * turns it into a message for the application's error box or for standard error, and dispatch
 * chains the two.
 */
#include "toolkit/Dispatch.h"

#include "toolkit/TApplication.h"

#include <cstdio>
#include <stdexcept>
#include <string>

std::exception_ptr toolkit::callHandler(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void toolkit::report(const std::exception_ptr& error) noexcept
{
    if (!error)
        return;
    // This text stays when the exception does not derive from std::exception, because the empty
    // catch leaves it unchanged.
    std::string message = "Unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    if (Application)
        Application->ShowException(std::runtime_error(message));
    else
        std::fprintf(stderr, "%s\n", TApplication::ErrorBoxText(message).c_str());
}

void toolkit::dispatch(const std::function<void()>& handler) noexcept { report(callHandler(handler)); }
