/*
 * Keeps the pinned screen in a function-local static; Screen returns it while one is pinned,
 * otherwise the platform's real screen.
 */
#include "toolkit/TScreen.h"

#include "toolkit/Peer.h"

namespace {

std::unique_ptr<TScreen>& pinned()
{
    static std::unique_ptr<TScreen> screen;
    return screen;
}

}  // namespace

void TScreen::Pin(std::unique_ptr<TScreen> screen) { pinned() = std::move(screen); }

TScreen& Screen()
{
    if (auto& screen = pinned())
        return *screen;
    return toolkit::platform().RealScreen();
}
