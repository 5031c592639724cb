// The main of the suites that need the toolkit: a private home as in
// TestMain.cpp and Qt's offscreen platform (on Windows, the user's registry
// is the store, and the windows are the platform's own), one application
// object for the whole run, a screen pinned to the window definition's
// metrics, and an error box that records its message instead of waiting
// for a click.

#include "tests/support/ToolkitTestSupport.h"
#include "toolkit/TApplication.h"
#include "tests/support/PinnedScreen.h"
#include "toolkit/TScreen.h"
#ifndef _WIN32
#include "tests/support/TempDir.h"
#endif

#include <cstdlib>
#include <gtest/gtest.h>

namespace {
std::vector<std::string> recorded;
}

std::vector<std::string>& errorBoxes() { return recorded; }

void recordErrorBoxes()
{
    Application->SetErrorPresenter([](const std::string&, const std::string& message) { recorded.push_back(message); });
}

PinnedScreen::PinnedScreen(int pixelsPerInch, int textHeight)
{
    TScreen::Pin(std::make_unique<TPinnedScreen>(pixelsPerInch, textHeight));
}

PinnedScreen::~PinnedScreen() { TScreen::Pin(std::make_unique<TPinnedScreen>()); }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
    TempDir home;
    useAsHome(home);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif

    TScreen::Pin(std::make_unique<TPinnedScreen>());
    TApplication application;
    recordErrorBoxes();
    return RUN_ALL_TESTS();
}
