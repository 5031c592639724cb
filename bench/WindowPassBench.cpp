// Times whole re-layout passes of the sample window on the platform's own
// controls, without a benchmark library, so that it builds for Windows and
// runs under Wine: each pass is the store's reads and every assignment, each
// its own change of bounds, on the shown window; repainting waits for the
// platform's paint messages, which are handled between passes.
//   window_pass_bench [PASSES]
// prints one line of JSON with the median and the 10th and 90th percentiles
// of a pass in microseconds, and the medians of its two parts: the store's
// (the same reads alone, timed beside each pass) and the window's (the
// rest). The screen is pinned to the definition's metrics, so that the
// figures do not depend on fonts.

#include "app/TForm1.h"
#include "bench/StorePass.h"
#include "registry/RegistryService.h"
#include "tests/support/PinnedScreen.h"
#include "toolkit/TApplication.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    TScreen::Pin(std::make_unique<TPinnedScreen>());
    TApplication application;
    bool failed = false;
    application.SetErrorPresenter([&](const std::string&, const std::string& message) {
        std::fprintf(stderr, "window_pass_bench: %s\n", message.c_str());
        failed = true;
    });
    TForm1* form = nullptr;
    application.CreateForm(form);
    form->Show();
    application.ProcessMessages();

    std::vector<double> times, stores, windows;
    std::int64_t sum = 0;
    for (int i = 0; i < passes + 10; ++i) {
        // Two sizes in turn, so that every assignment changes something.
        const int grow = i & 1;
        form->SetBounds(form->Left(), form->Top(), 800 + 40 * grow, 600 + 30 * grow);
        application.ProcessMessages();
        const auto start = std::chrono::steady_clock::now();
        form->FormResize(form);
        const auto end = std::chrono::steady_clock::now();
        application.ProcessMessages();
        const auto read = std::chrono::steady_clock::now();
        bench::readPass(reg::userRegistry(), sum);
        const auto readEnd = std::chrono::steady_clock::now();
        if (i < 10)
            continue;
        const double whole = std::chrono::duration<double, std::micro>(end - start).count();
        const double store = std::chrono::duration<double, std::micro>(readEnd - read).count();
        times.push_back(whole);
        stores.push_back(store);
        windows.push_back(whole - store);
    }
    auto at = [](std::vector<double>& values, double fraction) {
        std::sort(values.begin(), values.end());
        return values[static_cast<std::size_t>(fraction * (values.size() - 1))];
    };
    std::printf(
        "{\"window\": \"sample\", \"passes\": %d, \"median_us\": %.3f, \"p10_us\": %.3f, \"p90_us\": %.3f, "
        "\"store_median_us\": %.3f, \"window_median_us\": %.3f, \"check\": %lld}\n",
        passes, at(times, 0.5), at(times, 0.1), at(times, 0.9), at(stores, 0.5), at(windows, 0.5),
        static_cast<long long>(sum % 1000));
    form->Close();
    return failed ? 1 : 0;
}
