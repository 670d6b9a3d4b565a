// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QResource>
#include <QScopeGuard>
#include <QSignalSpy>
#if defined(SVG_RENDERER)
#include <QSvgRenderer>
#endif
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "announced_label.h"
#include "driver.h"
#include "expected_screens.h"
#include "look.h"
#include "module1.h"
#include "qt_versions.h"
#include "units.h"

using namespace driver;

namespace {

struct ExpectedControl {
    QString name;
    QRect twips;
    QString text;
    QColor colour;  // invalid: the toolkit's default
    double points;
    QFont::Weight weight;  // as the toolkit names it: its scale is its own
    bool italic;
};

QRect Pixels(const QRect& twips) {
    using forms::TwipsToPixels;
    return {TwipsToPixels(twips.x()), TwipsToPixels(twips.y()), TwipsToPixels(twips.width()),
            TwipsToPixels(twips.height())};
}

const QColor kMaroon(128, 0, 0);
const QColor kPurple(192, 0, 192);

QRect Twips(const int (&rect)[4]) {
    return {rect[0], rect[1], rect[2], rect[3]};
}

QList<ExpectedControl> ExpectedControls(int screen) {
    if (screen == 11) {
        const ExpectedResult& e = kResultScreen;
        return {
            {"Label2", Twips(e.label2), "Правильных ответов", {}, 18, QFont::Normal, false},
            {"Label1", Twips(e.label1), " ", {}, 24, QFont::Normal, false},
            {"Command1", Twips(e.command1), "Результат", {}, 13.5, QFont::Normal, false},
        };
    }
    const Expected& e = kQuestionScreens[screen - 1];
    const double windowPoints = screen == 1 ? 18 : 8;
    return {
        {"Label1",
         {e.label1[0], e.label1[1], e.label1[2], kLabel1Height},
         "Физика. итоговый тест вариант 3.",
         kMaroon,
         13.5,
         QFont::Normal,
         false},
        {"Label2",
         {e.label2[0], e.label2[1], kLabel2Size[0], kLabel2Size[1]},
         "Централизованное тестирование",
         kMaroon,
         13.5,
         QFont::Normal,
         false},
        {"Label3",
         {e.label3[0], e.label3[1], kLabel3Size[0], kLabel3Size[1]},
         "Правильный ответ",
         kPurple,
         12,
         QFont::Bold,
         true},
        {"Text1",
         {e.text1[0], e.text1[1], kText1Size[0], kText1Size[1]},
         " ",
         {},
         windowPoints,
         QFont::Normal,
         false},
        {"Command1",
         {e.command1[0], e.command1[1], kCommand1Size[0], kCommand1Size[1]},
         "Дальше",
         {},
         windowPoints,
         QFont::Normal,
         false},
        {"Image1", Twips(e.image1), {}, {}, windowPoints, QFont::Normal, false},
    };
}

QStringList TabOrder(int screen) {
    return QString(screen == 11 ? kResultScreen.tabOrder : kQuestionScreens[screen - 1].tabOrder)
        .split(' ');
}

QString Caption(int screen) {
    return screen == 11 ? kResultScreen.caption : kQuestionScreens[screen - 1].caption;
}

QSize ClientArea(int screen) {
    const auto [width, height] = screen == 11 ? std::pair(kResultScreen.width, kResultScreen.height)
                                              : std::pair(kQuestionScreens[screen - 1].width,
                                                          kQuestionScreens[screen - 1].height);
    return {forms::TwipsToPixels(width), forms::TwipsToPixels(height)};
}

QString TextOf(QWidget& widget) {
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        return label->text();
    }
    if (auto* box = qobject_cast<QLineEdit*>(&widget)) {
        return box->text();
    }
    if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        return button->text();
    }
    return {};
}

QColor TextColour(QWidget& widget) {
    if (qobject_cast<QLineEdit*>(&widget)) {
        return widget.palette().color(QPalette::Text);
    }
    if (qobject_cast<QPushButton*>(&widget)) {
        return widget.palette().color(QPalette::ButtonText);
    }
    return widget.palette().color(QPalette::WindowText);
}

QColor DefaultColour(QWidget& widget) {
    const QPalette palette = QApplication::palette(&widget);
    if (qobject_cast<QLineEdit*>(&widget)) {
        return palette.color(QPalette::Text);
    }
    if (qobject_cast<QPushButton*>(&widget)) {
        return palette.color(QPalette::ButtonText);
    }
    return palette.color(QPalette::WindowText);
}

void AddScreenRows() {
    QTest::addColumn<int>("screen");
    for (int screen = 1; screen <= 11; ++screen) {
        QTest::newRow(qPrintable(QString("Form%1").arg(screen))) << screen;
    }
}

#if defined(SVG_RENDERER)
// How far the icon a window shows at `size` pixels is from the program's drawing at that size,
// drawn here by Qt's own SVG renderer: the mean and the largest difference of one channel of one
// pixel, of 255.
struct IconDifference {
    double mean = 255;
    int largest = 255;
};

IconDifference FromTheDrawing(const QIcon& icon, int size) {
    QSvgRenderer drawing(QString(PACKAGING_DIR "/mechanics-test.svg"));
    QImage expected(size, size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    drawing.render(&painter);
    painter.end();
    const QImage shown = icon.pixmap(QSize(size, size))
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!drawing.isValid() || shown.size() != expected.size()) {
        return {};
    }
    IconDifference difference{0, 0};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b),
                                qAlpha(a) - qAlpha(b)}) {
                difference.mean += std::abs(d);
                difference.largest = std::max(difference.largest, std::abs(d));
            }
        }
    }
    difference.mean /= 4.0 * size * size;
    return difference;
}

#endif

// The icon's picture of `size` pixels as the program carries it, built from the drawing.
QImage CarriedIcon(int size) {
    const QByteArray file =
        QResource(QString(":/icon/mechanics-test-%1.pam").arg(size)).uncompressedData();
    const QByteArray end = "ENDHDR\n";
    const qsizetype pixels = file.indexOf(end) + end.size();
    if (pixels < end.size() || file.size() - pixels != qsizetype(size) * size * 4) {
        return {};
    }
    return QImage(reinterpret_cast<const uchar*>(file.constData() + pixels), size, size, size * 4,
                  QImage::Format_RGBA8888)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Whether a window still had no icon when its first paint came.
class IconAtFirstPaint : public QObject {
public:
    explicit IconAtFirstPaint(QWidget& window) : window_(window) {
        window.installEventFilter(this);
    }

    bool painted = false;
    bool hadNone = false;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (target == &window_ && event->type() == QEvent::Paint && !painted) {
            painted = true;
            hadNone = window_.windowHandle()->icon().isNull();
        }
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace

class TestScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Prepare(); }
    void init() { Reset(); }
    void cleanup() { Reset(); }

    void screenMatchesItsLayout_data() { AddScreenRows(); }
    void screenMatchesItsLayout();
    void screenIsDrawnAsItsScreenshot_data() { AddScreenRows(); }
    void screenIsDrawnAsItsScreenshot();
    void toolkitKnowsOnlyTheBuiltInFaces();
    void focusOnShowAndTabOrder_data() { AddScreenRows(); }
    void focusOnShowAndTabOrder();
    void everyLabelFitsItsBox_data() { AddScreenRows(); }
    void everyLabelFitsItsBox();
    void resizingMovesNothing();
    void doubleClickOnNextPressesOnlyOneButton();
    void doubleClickInOneWindowIsTwoPresses();
    void screenReaderNames();
    void screenReaderHearsWhatEachWindowIs_data() { AddScreenRows(); }
    void screenReaderHearsWhatEachWindowIs();
    void countIsAnnounced();
    void lightOnADarkDesktop_data();
    void lightOnADarkDesktop();
    void errorBoxOnADarkDesktop();
    void boxMenuOnADarkDesktop();
    void boxMenuIsRussian_data();
    void boxMenuIsRussian();
    void doubleScaleDoublesEverySize();
    void windowsShowTheProgramsIcon_data();
    void windowsShowTheProgramsIcon();
    void everyBuiltInFileIsTheProgramsOrNoticed();
};

void TestScreens::screenMatchesItsLayout() {
    QFETCH(int, screen);
    Form(screen).Show();
    forms::Window& window = WindowOf(screen);
    QVERIFY(WaitExposed(window));

    QCOMPARE(window.windowTitle(), Caption(screen));
    QCOMPARE(window.size(), ClientArea(screen));
    const QList<ExpectedControl> expected = ExpectedControls(screen);
    QCOMPARE(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
             expected.size());
    for (const ExpectedControl& control : expected) {
        QWidget& widget = window.Control(control.name.toStdString());
        const QString where = QString("Form%1.%2").arg(screen).arg(control.name);
        QVERIFY2(widget.geometry() == Pixels(control.twips), qPrintable(where));
        QVERIFY2(TextOf(widget) == control.text, qPrintable(where));
        const QColor colour = control.colour.isValid() ? control.colour : DefaultColour(widget);
        QVERIFY2(TextColour(widget) == colour, qPrintable(where));
        const QFont font = widget.font();
        // The screens name "MS Sans Serif"; the runtime asks for the built-in face in its place,
        // also on a machine that has a face of that name (Windows).
        QVERIFY2(font.family() == "Liberation Sans", qPrintable(where + " " + font.family()));
        QVERIFY2(font.pixelSize() == forms::PointsToPixels(control.points),
                 qPrintable(where + " " + QString::number(font.pixelSize())));
        QVERIFY2(font.weight() == control.weight, qPrintable(where));
        QVERIFY2(font.italic() == control.italic, qPrintable(where));
    }
    // What is actually drawn: the built-in face, not one of the machine's.
    const QFontInfo drawn(window.Control("Command1").font());
    QCOMPARE(drawn.family(), QString("Liberation Sans"));
}

void TestScreens::screenIsDrawnAsItsScreenshot() {
    // The screens as docs/screenshots shows them (`make screenshots` draws them anew, on this
    // platform): pixel for pixel, the result screen with a full score.
#if !defined(SCREENSHOTS_DIR)
    QSKIP("the screenshots are drawn on the offscreen platform of a native Linux build");
#elif QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5's FreeType engine rounds a face's ascent up to a whole pixel, where Qt 6 keeps it as
    // the face gives it (Liberation Sans at 18 px: 17 against 16.3), so a label's first line
    // sits a pixel lower; and it blends the edges of glyphs a few grey levels apart. The layout
    // is held to its twips on both Qts (screenMatchesItsLayout).
    QSKIP("the screenshots are Qt 6's drawing: Qt 5.15 sets a label's text a pixel lower");
#else
    QFETCH(int, screen);
    // The text cursor drawn steadily, as the screenshots have it, however long the grab waits.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    if (screen == 11) {
        Модуль1::CorrectCount = 10;
    }
    Form(screen).Show();
    forms::Window& window = WindowOf(screen);
    QVERIFY(WaitExposed(window));
    if (screen == 11) {
        ControlOf<QPushButton>(11, "Command1").click();
    }
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString file = QString(SCREENSHOTS_DIR "/form%1.png").arg(screen);
    const QImage shot = QImage(file).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!shot.isNull(), qPrintable(file));
    QCOMPARE(drawn.size(), shot.size());
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            differing += drawn.pixel(x, y) != shot.pixel(x, y);
        }
    }
    QVERIFY2(differing == 0, qPrintable(QString("%1 pixels differ from %2; if the change is meant, "
                                                "`make screenshots` draws them anew")
                                            .arg(differing)
                                            .arg(file)));
#endif
}

void TestScreens::toolkitKnowsOnlyTheBuiltInFaces() {
    // On Linux the toolkit is given a font configuration of the program's own, which knows no
    // font of the machine's: the machine's Liberation Sans (Debian's fonts-liberation, an older
    // one) is never drawn in the built-in one's place, nor any other face.
#if !defined(Q_OS_LINUX)
    QSKIP("the program's own font configuration is fontconfig's, on Linux");
#else
    // Beside the built-in face, the toolkit's three generic names, which fontconfig resolves to
    // the one face it knows.
    QCOMPARE(qt_versions::FontFamilies(),
             (QStringList{"Liberation Sans", "Monospace", "Sans Serif", "Serif"}));
    for (const QString& family : qt_versions::FontFamilies()) {
        QVERIFY2(QFontInfo(QFont(family)).family() == "Liberation Sans", qPrintable(family));
    }
#endif
}

void TestScreens::focusOnShowAndTabOrder() {
    QFETCH(int, screen);
    Form(screen).Show();
    QVERIFY(WaitActive(screen));

    // Labels and the picture never take the focus: the order runs over the box and the button.
    QStringList focusable;
    for (const QString& name : TabOrder(screen)) {
        if (name == "Text1" || name == "Command1") {
            focusable << name;
        }
    }
    QCOMPARE(FocusedName(), focusable.first());
    for (int step = 1; step <= focusable.size(); ++step) {
        PressKey(screen, Qt::Key_Tab);
        QCOMPARE(FocusedName(), focusable[step % focusable.size()]);
    }
    PressKey(screen, Qt::Key_Backtab);
    QCOMPARE(FocusedName(), focusable.last());
}

void TestScreens::everyLabelFitsItsBox() {
    QFETCH(int, screen);
    forms::Window& window = WindowOf(screen);
    QList<QLabel*> labels = window.findChildren<QLabel*>();
    if (screen == 11) {
        // The score label must also hold the best possible score.
        ControlOf<QLabel>(11, "Label1").setText("10");
    }
    for (QLabel* label : labels) {
        const QFontMetrics metrics(label->font());
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                 int(label->alignment()) | Qt::TextWordWrap, label->text());
        QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                 qPrintable(QString("Form%1.%2 needs %3x%4 in %5x%6")
                                .arg(screen)
                                .arg(label->objectName())
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(label->width())
                                .arg(label->height())));
    }
}

void TestScreens::resizingMovesNothing() {
    Form(4).Show();
    forms::Window& window = WindowOf(4);
    const QRect button = window.Control("Command1").geometry();
    window.resize(300, 150);
    QCOMPARE(window.Control("Command1").geometry(), button);
}

void TestScreens::doubleClickOnNextPressesOnlyOneButton() {
    // Form2 and Form3 have their buttons in the same place, so the second click of a double
    // click on Form2's button falls on Form3's, which has just opened under the pointer.
    Form(2).Show();
    QVERIFY(WaitActive(2));
    const QPoint at = CentreOf(2, "Command1");
    QCOMPARE(CentreOf(3, "Command1"), at);
    int time = QTest::lastMouseTimestamp + 1000;
    const auto mouse = [&](int screen, QEvent::Type type, Qt::MouseButtons buttons) {
        time += 60;
        qt_handleMouseEvent(Handle(screen), at, Handle(screen)->mapToGlobal(at), buttons,
                            Qt::LeftButton, type, {}, time);
    };
    mouse(2, QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(2, QEvent::MouseButtonRelease, Qt::NoButton);
    QCOMPARE(VisibleScreens(), QList<int>{3});
    mouse(3, QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(3, QEvent::MouseButtonRelease, Qt::NoButton);
    QCOMPARE(VisibleScreens(), QList<int>{3});
    // Swallowed whole: the button it fell on is not left held down.
    QVERIFY(!ControlOf<QPushButton>(3, "Command1").isDown());

    // A deliberate click a little later still works.
    time += 500;
    mouse(3, QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(3, QEvent::MouseButtonRelease, Qt::NoButton);
    QTest::lastMouseTimestamp = time + 1000;
    QCOMPARE(VisibleScreens(), QList<int>{4});
}

void TestScreens::doubleClickInOneWindowIsTwoPresses() {
    // Form11's button stays where it is: both clicks of a double click on it press it.
    Form11().Show();
    QVERIFY(WaitActive(11));
    QSignalSpy presses(&ControlOf<QPushButton>(11, "Command1"), &QPushButton::clicked);
    const QPoint at = CentreOf(11, "Command1");
    QTest::mouseDClick(Handle(11), Qt::LeftButton, {}, at);  // press, release, press, release
    QCOMPARE(presses.count(), 2);
}

void TestScreens::screenReaderNames() {
    Form(5).Show();
    QLabel& prompt = ControlOf<QLabel>(5, "Label3");
    QCOMPARE(prompt.buddy(), &WindowOf(5).Control("Text1"));
    QCOMPARE(WindowOf(5).Control("Image1").accessibleName(), QString("вопрос 5"));
}

void TestScreens::screenReaderHearsWhatEachWindowIs() {
    // A screen reader reads the window's description as the window opens, before the control
    // with the focus: a question screen's is its picture's spoken text, the result screen's says
    // what the window is. Where the focus opens on the button, the button says how to reach the
    // box. Nothing of it shows.
    QFETCH(int, screen);
    Form(screen).Show();
    forms::Window& window = WindowOf(screen);
    const QString button = window.Control("Command1").accessibleDescription();
    if (screen == 11) {
        QCOMPARE(window.accessibleDescription(),
                 QString("Тест окончен. Нажмите кнопку Результат, чтобы узнать число правильных "
                         "ответов."));
        QCOMPARE(button, QString());
        return;
    }
    const QString spoken = window.Control("Image1").accessibleDescription();
    QVERIFY(spoken.startsWith(QString("Вопрос %1. ").arg(screen)));
    QCOMPARE(window.accessibleDescription(), spoken);
    QCOMPARE(button.contains("клавишу Таб"), FirstFocus(screen) == "Command1");
    QCOMPARE(window.Control("Text1").accessibleDescription(), QString());
}

void TestScreens::countIsAnnounced() {
    // The score label stays a plain label that shows the count alone; its notification, which a
    // screen reader speaks each time it is shown, says the heading with the count. (That it is
    // shown at every press is seen through the desktop's bridge: the end-to-end tests and Orca.)
    Модуль1::CorrectCount = 7;
    Form11().Show();
    QAccessibleInterface* label =
        QAccessible::queryAccessibleInterface(&WindowOf(11).Control("Label1"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->role(), QAccessible::StaticText);
    QCOMPARE(label->childCount(), 1);
    QAccessibleInterface* notification = label->child(0);
    QCOMPARE(notification->role(), QAccessible::Notification);
    QCOMPARE(notification->parent(), label);
    QCOMPARE(label->indexOfChild(notification), 0);
    QCOMPARE(notification->text(QAccessible::Name), QString());  // nothing to say yet
    QVERIFY(notification->state().invisible);

    ClickButton(11);
    QCOMPARE(ControlOf<QLabel>(11, "Label1").text(), QString("7"));
    QCOMPARE(label->text(QAccessible::Name), QString("7"));
    QCOMPARE(notification->text(QAccessible::Name), QString("Правильных ответов, 7"));
#ifdef Q_OS_WIN
    // Where the UI Automation core has no notification event (Wine's has none), the button that
    // keeps the focus carries the announcement as its value, which is what a screen reader reads
    // as that value changes (Qt's Value pattern gives this text); it is still the button
    // «Результат» it was.
    QAccessibleInterface* button =
        QAccessible::queryAccessibleInterface(&WindowOf(11).Control("Command1"));
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QString("Результат"));
    QCOMPARE(button->text(QAccessible::Value),
             forms::UiaCoreRaisesNotifications() ? QString() : QString("Правильных ответов, 7"));
#endif
}

// WCAG's relative luminance and contrast ratio.
double Luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette DesktopPalette(QColor window, QColor text, QColor base, QColor button, QColor buttonText) {
    QPalette palette(window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, buttonText);
    return palette;
}

// GNOME's dark style as Qt's gtk3 theme hands it over.
QPalette AdwaitaDark() {
    return DesktopPalette({50, 50, 50}, {238, 238, 236}, {45, 45, 45}, {60, 60, 60},
                          {238, 238, 236});
}

QImage Grab(int screen) {
    Form(screen).Show();
    forms::Window& window = WindowOf(screen);
    if (!WaitExposed(window)) {
        return {};
    }
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void TestScreens::lightOnADarkDesktop_data() {
    QTest::addColumn<QPalette>("desktop");
    QTest::newRow("Adwaita dark") << AdwaitaDark();
    QTest::newRow("high contrast black")
        << DesktopPalette(Qt::black, Qt::white, Qt::black, Qt::black, Qt::yellow);
    QTest::newRow("saturated colours")
        << DesktopPalette({0, 0, 128}, Qt::yellow, {0, 64, 0}, {128, 0, 128}, Qt::cyan);
}

void TestScreens::lightOnADarkDesktop() {
    // The screens as they are drawn on the runtime's own light palette ...
    QFETCH(QPalette, desktop);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(forms::LightPalette());
    QList<QImage> light;
    for (int screen = 1; screen <= 11; ++screen) {
        light << Grab(screen);
    }
    // ... are drawn the same, pixel for pixel, after a desktop handed the program its own.
    Reset();
    QApplication::setPalette(desktop);
    for (int screen = 1; screen <= 11; ++screen) {
        const QImage drawn = Grab(screen);
        QVERIFY2(!drawn.isNull() && drawn == light[screen - 1],
                 qPrintable(QString("Form%1 differs on this desktop").arg(screen)));
        // The ground is the light one, and each coloured label stands out on it.
        const QRgb ground = drawn.pixel(drawn.width() - 2, drawn.height() - 2);
        QCOMPARE(QColor(ground), forms::LightPalette().color(QPalette::Window));
        for (const char* name : {"Label1", "Label2", "Label3"}) {
            if (screen == 11) {
                break;
            }
            const QRect box = WindowOf(screen).Control(name).geometry();
            double best = 1;
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    best = std::max(best, Contrast(drawn.pixel(x, y), ground));
                }
            }
            QVERIFY2(best >= 4.5,
                     qPrintable(
                         QString("Form%1.%2: %3 : 1").arg(screen).arg(name).arg(best, 0, 'f', 2)));
        }
    }
    QApplication::setPalette(before);
}

void TestScreens::errorBoxOnADarkDesktop() {
    const QPalette before = QApplication::palette();
    QApplication::setPalette(AdwaitaDark());
    const std::unique_ptr<QMessageBox> box =
        forms::Runtime::Instance().ErrorBox("экран Form3: не удалось");
    // The program's caption and lead, what failed after them.
    QCOMPARE(box->windowTitle(), QString("Ошибка"));
    QCOMPARE(box->text(), QString("Программа остановлена из-за ошибки:\nэкран Form3: не удалось"));
    box->show();
    QVERIFY(WaitExposed(*box));
    const QImage drawn = box->grab().toImage();
    QCOMPARE(QColor(drawn.pixel(1, drawn.height() - 2)),
             forms::LightPalette().color(QPalette::Window));
    QCOMPARE(QFontInfo(box->font()).family(), QString("Liberation Sans"));
    box->close();
    QApplication::setPalette(before);
}

void TestScreens::boxMenuOnADarkDesktop() {
    // The answer box's own menu keeps the light colours too: it is a window of its own, which
    // takes the desktop's palette rather than its box's.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(AdwaitaDark());
    Form(1).Show();
    QVERIFY(WaitActive(1));
    QLineEdit& box = ControlOf<QLineEdit>(1, "Text1");
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, box.rect().center(),
                                 box.mapToGlobal(box.rect().center()));
    QCoreApplication::sendEvent(&box, &rightClick);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QVERIFY(WaitExposed(*menu));
    const QImage drawn = menu->grab().toImage();
    // The style draws a menu's ground in the palette's base colour.
    QCOMPARE(QColor(drawn.pixel(drawn.width() / 2, drawn.height() - 3)),
             forms::LightPalette().color(QPalette::Base));
    // What cannot be done yet (nothing to undo) is greyed, what can is black.
    const auto darkest = [&](QAction* action) {
        const QRect item = menu->actionGeometry(action);
        int least = 255;
        for (int y = item.top(); y <= item.bottom(); ++y) {
            for (int x = item.left(); x <= item.right(); ++x) {
                least = std::min(least, qGray(drawn.pixel(x, y)));
            }
        }
        return least;
    };
    const QList<QAction*> items = menu->actions();
    QVERIFY(!items.first()->isEnabled() && items.last()->isEnabled());
    QCOMPARE(darkest(items.last()), 0);
    QVERIFY2(darkest(items.first()) > 128, "a greyed item drawn black");
    menu->close();
    QApplication::setPalette(before);
}

void TestScreens::boxMenuIsRussian_data() {
    QTest::addColumn<int>("screen");
    QTest::newRow("Form1, in its own window font") << 1;
    QTest::newRow("Form5, in the default window font") << 5;
}

void TestScreens::boxMenuIsRussian() {
    // The program's texts are Russian by design, also where the machine is set to another
    // language: ctest runs this with LANG=C and LANG=en_US.UTF-8 too.
    QFETCH(int, screen);
    Form(screen).Show();
    QVERIFY(WaitActive(screen));
    QLineEdit& box = ControlOf<QLineEdit>(screen, "Text1");
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, box.rect().center(),
                                 box.mapToGlobal(box.rect().center()));
    QCoreApplication::sendEvent(&box, &rightClick);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QStringList texts;  // without the mnemonic marks and the shortcuts shown beside them
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text().remove('&').section('\t', 0, 0);
        }
    }
    QCOMPARE(texts, (QStringList{"Отменить действие", "Повторить действие", "Вырезать",
                                 "Копировать", "Вставить", "Удалить", "Выделить всё"}));
    QCOMPARE(QFontInfo(menu->font()).family(), QString("Liberation Sans"));
    QCOMPARE(menu->font().pixelSize(), box.font().pixelSize());
    menu->close();
}

void TestScreens::doubleScaleDoublesEverySize() {
    if (qgetenv("QT_SCALE_FACTOR") != "2") {
        QSKIP("runs with QT_SCALE_FACTOR=2 (ctest: tst_screens_scale2)");
    }
    for (int screen = 1; screen <= 11; ++screen) {
        Form(screen).Show();
        forms::Window& window = WindowOf(screen);
        QVERIFY(WaitExposed(window));
        QCOMPARE(window.devicePixelRatioF(), 2.0);
        QCOMPARE(window.windowHandle()->handle() != nullptr, true);
        // The window system sees twice the pixels; the widgets keep their logical layout, and
        // are drawn at device resolution rather than scaled up.
        const QPixmap drawn = window.grab();
        QCOMPARE(drawn.size(), ClientArea(screen) * 2);
        QCOMPARE(drawn.devicePixelRatio(), 2.0);
        Form(screen).Hide();
    }
}

void TestScreens::windowsShowTheProgramsIcon_data() {
    QTest::addColumn<int>("screen");  // 0: the error box
    QTest::addColumn<int>("size");
    for (const int screen : {1, 7, 11, 0}) {
        for (const int size : {16, 32, 48, 256}) {
            const QString window = screen == 0 ? "error box" : QString("Form%1").arg(screen);
            QTest::newRow(qPrintable(QString("%1, %2 px").arg(window).arg(size))) << screen << size;
        }
    }
}

void TestScreens::windowsShowTheProgramsIcon() {
    // The icon the window system is given for the window: title bar, task bar, window switcher.
    QFETCH(int, screen);
    QFETCH(int, size);
    std::unique_ptr<QMessageBox> box;
    QWindow* window = nullptr;
    if (screen == 0) {
        box = forms::Runtime::Instance().ErrorBox("screen Form3: it failed");
        box->show();
        QVERIFY(WaitExposed(*box));
        window = box->windowHandle();
    } else {
        // A screen's window is given its icon once it has been painted, which the window
        // system's copying of every size would otherwise delay; the error box at once.
        const IconAtFirstPaint watch(WindowOf(screen));
        Form(screen).Show();
        QVERIFY(WaitExposed(WindowOf(screen)));
        QTRY_VERIFY(watch.painted);
        QVERIFY2(watch.hadNone, "the icon was given before the first paint");
        window = Handle(screen);
    }
    QVERIFY(window != nullptr);
    QTRY_VERIFY(!window->icon().isNull());
    const QIcon icon = window->icon();
    QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
             "the icon is drawn at every size the window system asks for");
    // The carried picture of that size, not one scaled from another size.
    const QImage carried = CarriedIcon(size);
    QVERIFY(!carried.isNull());
    QVERIFY(icon.pixmap(QSize(size, size))
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied) == carried);
#if defined(SVG_RENDERER)
    // The drawing at that size, not one scaled from another or a different one: two renderers
    // of one drawing differ along the edges they smooth (a mean of 1.9 at 16 px, 0.1 at 256 px),
    // the drawing and its mirror image by a mean of 23.
    const IconDifference difference = FromTheDrawing(icon, size);
    const QString figures =
        QString("mean %1, largest %2").arg(difference.mean, 0, 'f', 2).arg(difference.largest);
    QVERIFY2(difference.mean < 4.0, qPrintable(figures));
    QVERIFY2(difference.largest < 128, qPrintable(figures));
#else
    QSKIP("no SVG renderer in this Qt to draw the drawing with; held against it where there is");
#endif
}

void TestScreens::everyBuiltInFileIsTheProgramsOrNoticed() {
    // What the program carries inside itself is its own (the question pictures, the icon drawn
    // from its drawing) or a part of others that the package's copyright file names, with its
    // copyright and licence. The toolkit's own resources come with its libraries.
#if !defined(COPYRIGHT_FILE)
    QSKIP("this build makes no Debian copyright file");
#else
    QFile notices(COPYRIGHT_FILE);
    QVERIFY2(notices.open(QIODevice::ReadOnly), COPYRIGHT_FILE);
    QStringList noticed;
    for (const QString& line : QString::fromUtf8(notices.readAll()).split('\n')) {
        if (line.startsWith("Files: ") && line != "Files: *") {
            noticed += line.mid(7).split(' ', Qt::SkipEmptyParts);
        }
    }
    QStringList others;
    QDirIterator files(":/", QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (file.startsWith(":/qt-project.org/") || file.startsWith(":/qpdf/")) {
            continue;  // the toolkit's
        }
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        if (file.startsWith(":/qgradient/")) {
            continue;  // Qt 5's gradient presets, in its Gui library
        }
#endif
        if (!file.startsWith(":/pictures/") && !file.startsWith(":/icon/")) {
            others << file;
            QVERIFY2(noticed.contains(file.section('/', -1)), qPrintable(file));
        }
    }
    QVERIFY2(!others.isEmpty(), "the fonts and the toolkit's translation are built in");
#endif
}

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
