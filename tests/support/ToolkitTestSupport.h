#pragma once

#include <string>
#include <vector>

// The messages the error box has shown since the run began; tests clear it.
std::vector<std::string>& errorBoxes();

// Makes the error box record its messages again, after a test replaced it.
void recordErrorBoxes();

// Pins the screen to other metrics for a test's span, then back to the
// definition's (96 pixels per inch, text height 24).
class PinnedScreen {
public:
    PinnedScreen(int pixelsPerInch, int textHeight);
    ~PinnedScreen();
    PinnedScreen(const PinnedScreen&) = delete;
    PinnedScreen& operator=(const PinnedScreen&) = delete;
};
