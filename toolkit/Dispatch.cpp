#include "toolkit/Dispatch.h"

#include "toolkit/TApplication.h"

#include <cstdio>
#include <stdexcept>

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
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (Application)
            Application->ShowException(e);
        else
            std::fprintf(stderr, "%s\n", TApplication::ErrorBoxText(e.what()).c_str());
    } catch (...) {
        if (Application)
            Application->ShowException(std::runtime_error("Unknown exception"));
        else
            std::fprintf(stderr, "Unknown exception.\n");
    }
}

void toolkit::dispatch(const std::function<void()>& handler) noexcept { report(callHandler(handler)); }
