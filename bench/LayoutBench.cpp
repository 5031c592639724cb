// Re-layout as the user pays for it: a whole pass on the sample window
// (store reads and every assignment, on Qt's offscreen platform), a drag of
// 1,000 size changes, and generated windows of 10, 100 and 1,000 controls.
// The hive is a temporary file, never the user's own.

#include "layout/LayoutCapture.h"
#include "layout/Relayout.h"
#include "registry/SqliteHive.h"
#include "toolkit/TApplication.h"
#include "toolkit/TButton.h"
#include "app/TForm1.h"
#include "toolkit/TScreen.h"
#include "bench/WindowBenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<TForm1> sampleWindow()
{
    auto form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    return form;
}

void BM_SampleWindowPass(benchmark::State& state)
{
    const auto form = sampleWindow();
    int step = 0;
    for (auto _ : state) {
        // Alternate between two sizes so that every assignment changes something.
        const int grow = (step++ & 1);
        form->SetBounds(0, 0, 800 + grow, 600 + grow);
        form->FormResize(form.get());
        // What the pass left for the event loop is part of its cost.
        Application->ProcessMessages();
    }
}
BENCHMARK(BM_SampleWindowPass)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Capture(benchmark::State& state)
{
    const auto form = sampleWindow();
    for (auto _ : state)
        form->FormCreate(form.get());
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The size changes of an interactive drag, each notified as the windowing
// system notifies it.
void BM_Drag1000(benchmark::State& state)
{
    const auto form = sampleWindow();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const int offset = i < 500 ? i : 1000 - i;
            form->SetBounds(0, 0, 800 + offset, 600 + offset / 2);
            form->WindowResized();
            Application->ProcessMessages();
        }
    }
}
BENCHMARK(BM_Drag1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A window of n buttons laid out in a grid, captured once, then re-laid out.
void BM_GeneratedWindowPass(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TFormDefinition definition{.Name = "Generated", .Caption = "Generated", .Bounds = {0, 0, 800, 600},
                               .Font = {"MS Sans Serif", -19}};
    for (int i = 0; i < count; ++i) {
        definition.Components.push_back(TButtonDefinition{
            .Control = {.Name = "Button" + std::to_string(i + 1),
                        .Bounds = {8 + (i % 40) * 19, 8 + (i / 40) * 22, 17, 20},
                        .Font = TFontDefinition{"MS Sans Serif", -11},
                        .TabOrder = i},
            .Caption = "B",
            .OnClick = ""});
    }
    TForm form(nullptr);
    form.Load(definition, {});
    std::string keyName;
    const TPropInfo* propInfo = nullptr;
    std::int32_t refWidth = 0, refHeight = 0, refPixelsPerInch = 0;
    const layout::LayoutFields fields{keyName, propInfo, refWidth, refHeight, refPixelsPerInch};
    layout::CaptureLayout(form, fields);
    int step = 0;
    for (auto _ : state) {
        const int grow = (step++ & 1);
        form.SetBounds(0, 0, 800 + grow, 600 + grow);
        layout::Relayout(form, fields);
    }
}
BENCHMARK(BM_GeneratedWindowPass)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return runWindowBenchmarks(argc, argv); }
