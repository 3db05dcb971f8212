// How long a grid of planned services takes to build and to select with "alle":
// the nurse waits for both with the hourglass. Run under the offscreen platform.
#include "common/clock.h"
#include "grids/ui/buttongrid.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace trovix;
using namespace trovix::grids;
using namespace trovix::grids::ui;

namespace {

// Builds the grid of planned services in a window and times two things: filling and painting it,
// and pressing its "alle" button. Page holds the window, the work place inside it and the
// ButtonGrids; its constructor shows the window but adds no buttons, so build has to run before
// anything is selected. Each benchmark makes its own Page and undoes its round with the clock
// stopped, by freeing the range or by pressing the button again.
struct Page {
    QTemporaryDir settings;
    QWidget window;
    // Owned by window as its parent; window must stay declared above it, as the initialiser passes
    // its address.
    WorkPlace *area;
    ButtonGrids grids;

    explicit Page(int screenWidth)
        : area(new WorkPlace(QStringLiteral("PlanWorkPlace1"), &window)),
          grids(ButtonGrids::Options{screenWidth, settings.path(), true, false, {}})
    {
        window.resize(screenWidth, 768);
        area->setGeometry(0, 0, screenWidth, 700);
        window.show();
    }

    void build(int items)
    {
        const QDate today = Clock::instance().today();
        // Packs the day into one number: 13 March 2025 becomes 20250313.
        const int date = today.year() * 10000 + today.month() * 100 + today.day();
        grids.beginGrid(Range::PlannedServices, area);
        for (int i = 0; i < items; ++i) {
            // Seven items per resident: 500 items make 72 groups, the last with three.
            if (i % 7 == 0 && i > 0)
                grids.groupBreak();  // a new resident
            grids.setNextCodes(kEarlyCode + i % 3, date, i % 2 == 0);
            grids.addItem(Range::PlannedServices, area, QString::number(i + 1), QStringLiteral("x"),
                          QStringLiteral("(Frühschicht)\nBewohner %1\n1 x Grundpflege").arg(i / 7));
        }
    }
};

void BuildPlannedGrid(benchmark::State &state)
{
    Page page(1280);
    const int items = int(state.range(0));
    for (auto _ : state) {
        page.build(items);
        QCoreApplication::processEvents();  // paint once, as the nurse sees it
        state.PauseTiming();
        page.grids.freeRange(Range::PlannedServices);
        // processEvents leaves deferred deletions waiting while no event loop runs, so they are
        // sent by hand; otherwise widgets given to deleteLater would pile up from round to round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["buttons"] = items + 1;
}
BENCHMARK(BuildPlannedGrid)->Arg(500)->Unit(benchmark::kMillisecond);

void SelectAllPlanned(benchmark::State &state)
{
    Page page(1280);
    page.build(int(state.range(0)));
    GridButton *alle = page.grids.button(Range::PlannedServices, 0);
    for (auto _ : state) {
        page.grids.MultiPanelUpDown(alle);  // down: every item selected
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (page.grids.selectedButtons(Range::PlannedServices).size() != state.range(0))
            state.SkipWithError("not every item was selected");
        page.grids.MultiPanelUpDown(alle);  // up again: cleared for the next round
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(SelectAllPlanned)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, whose constructor picks the platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
