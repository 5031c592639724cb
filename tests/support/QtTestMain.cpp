// The main of the suites that need the toolkit: a private home as in
// TestMain.cpp, Qt's offscreen platform, one application object for the
// whole run, a screen pinned to the window definition's metrics, and an
// error box that records its message instead of waiting for a click.

#include "tests/support/QtTestSupport.h"
#include "toolkit/TApplication.h"
#include "tests/support/PinnedScreen.h"
#include "toolkit/TScreen.h"
#include "tests/support/TempDir.h"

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
    TempDir home;
    useAsHome(home);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    TScreen::Pin(std::make_unique<TPinnedScreen>());
    TApplication application;
    recordErrorBoxes();
    return RUN_ALL_TESTS();
}
