// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, started the way a student starts it, with a stopwatch attached: prints the
// time of Form1's first paint and the peak memory then ("start"), or walks on through the ten
// questions and prints each transition's time from Click to the next screen's first paint and
// the peak memory on Form11 ("walk", or "rush" with rushed clicks: paint_watch.h). Its memory is
// also read once the program has gone idle after the first paint.

#include <QPushButton>

#include <unistd.h>

#include "paint_watch.h"
#include "program.h"
#include "runtime.h"
#include "screen_references.h"
#include "window.h"

namespace {

bool g_walk = false;
bench::Clicks g_clicks = bench::Clicks::AsAStudent;
bench::PaintWatch* g_watch = nullptr;

void Finish() {
    std::fflush(stdout);
    _exit(0);
}

void Transition(int from) {
    if (from == 11) {
        bench::Report("rss_walk_kib", bench::PeakRssKib());
        Finish();
    }
    bench::AwaitClick(g_clicks);
    const long long clicked = bench::NowNs();
    g_watch->Watch(QString("Form%1").arg(from + 1), [from, clicked] {
        bench::Report("transition_" + std::to_string(from) + "_ns", bench::NowNs() - clicked);
        bench::WhenIdle([from] { Transition(from + 1); });
    });
    static_cast<QPushButton&>(Form(from).TheWindow().Control("Command1")).click();
}

// Runs as soon as the application object exists, inside the program's own start routine.
void AttachStopwatch() {
    g_watch = new bench::PaintWatch;
    g_watch->Watch("Form1", [] {
        bench::Report("first_paint_ns", bench::NowNs());
        bench::Report("rss_first_kib", bench::PeakRssKib());
        bench::WhenIdle([] {
            bench::ReportSettledMemory();
            if (!g_walk) {
                Finish();
            }
            Transition(1);
        });
    });
}
Q_COREAPP_STARTUP_FUNCTION(AttachStopwatch)

}  // namespace

int main(int argc, char** argv) {
    g_walk = argc > 1 && bench::Walks(argv[1]);
    g_clicks = argc > 1 ? bench::ClicksOf(argv[1]) : bench::Clicks::AsAStudent;
    forms::Start(MechanicsTest());
}
