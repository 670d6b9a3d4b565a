// SPDX-License-Identifier: GPL-3.0-or-later
// The floor Qt itself sets: a bare Qt Widgets program that shows one window of Form1's size with
// a label, a box, a button and a 564 x 132 image, and reports its first paint ("start"); or
// then, ten times over, hides its window and creates and shows a plain one like it ("walk", or
// "rush" with rushed clicks: paint_watch.h).
// Without an argument it reports nothing and stays, as the program does, to be timed from
// outside.

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <unistd.h>

#include "paint_watch.h"

namespace {

QWidget* MakeWindow(int number) {
    auto* window = new QWidget;
    window->setObjectName(QString("Window%1").arg(number));
    window->resize(663, 284);
    (new QLabel("Физика. итоговый тест вариант 3.", window))->setGeometry(24, 8, 313, 25);
    (new QLineEdit(" ", window))->setGeometry(216, 216, 33, 33);
    (new QPushButton("Дальше", window))->setGeometry(296, 216, 113, 33);
    QImage image(564, 132, QImage::Format_Grayscale8);
    image.fill(200);
    auto* picture = new QLabel(window);
    picture->setPixmap(QPixmap::fromImage(image));
    picture->setGeometry(32, 56, 564, 132);
    return window;
}

bench::PaintWatch* g_watch = nullptr;
QWidget* g_shown = nullptr;
bench::Clicks g_clicks = bench::Clicks::AsAStudent;

void Transition(int from) {
    if (from == 11) {
        bench::Report("rss_walk_kib", bench::PeakRssKib());
        std::fflush(stdout);
        _exit(0);
    }
    bench::AwaitClick(g_clicks);
    const long long clicked = bench::NowNs();
    g_watch->Watch(QString("Window%1").arg(from + 1), [from, clicked] {
        bench::Report("transition_" + std::to_string(from) + "_ns", bench::NowNs() - clicked);
        bench::WhenIdle([from] { Transition(from + 1); });
    });
    g_shown->hide();
    g_shown = MakeWindow(from + 1);
    g_shown->show();
}

}  // namespace

int main(int argc, char** argv) {
    const bool walk = argc > 1 && bench::Walks(argv[1]);
    g_clicks = argc > 1 ? bench::ClicksOf(argv[1]) : bench::Clicks::AsAStudent;
    QApplication application(argc, argv);
    if (argc == 1) {
        MakeWindow(1)->show();
        return QApplication::exec();
    }
    g_watch = new bench::PaintWatch;
    g_watch->Watch("Window1", [walk] {
        bench::Report("first_paint_ns", bench::NowNs());
        bench::Report("rss_first_kib", bench::PeakRssKib());
        bench::WhenIdle([walk] {
            bench::ReportSettledMemory();
            if (!walk) {
                std::fflush(stdout);
                _exit(0);
            }
            Transition(1);
        });
    });
    g_shown = MakeWindow(1);
    g_shown->show();
    return QApplication::exec();
}
