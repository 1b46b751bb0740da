// Click on 查询 to the result painted, in the real window: for each key, the time from the
// mouse press on Button1 until the results box has been painted, the frame handed to the
// window system and, on X11, a round trip to the server has come back (so the server holds
// the new pixels). Under xcb run it on an X server (bench/query_latency.sh starts a private
// Xvfb); under offscreen the same figure leaves out the window system.
//
//   query_latency [--runs N]     (default 30 per key)
// prints a heading and then one line per key: its label and each time in nanoseconds, the
// first query's first. bench/figures.py turns that into the table, as it does every other
// benchmark's figures.

#include "Unit1.h"
#include "application.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Notes the results box's first paint after being armed.
class PaintSeen : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    int runs = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            runs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: query_latency [--runs N]\n");
            return 2;
        }
    }

    tandrel::Application app(argc, argv);
    TForm1 form([](QWidget*, const QString&) {}, nullptr);
    form.placeAtDesktopCentre();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, 10000)) {
        std::fprintf(stderr, "query_latency: the window was not exposed within 10 s\n");
        return 1;
    }
    auto* key = form.findChild<QLineEdit*>(QStringLiteral("Edit_SearchKey"));
    auto* button = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    auto* results = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo_show"));
    if (!key || !button || !results) {
        std::fprintf(stderr, "query_latency: a control is missing\n");
        return 1;
    }
    PaintSeen paint;
    results->viewport()->installEventFilter(&paint);

    // The keys: 苹果, 大卡 (in every line of the table), 没有 (in none).
    struct Case {
        const char* label;
        QString key;
    };
    const Case cases[] = {
        { "apple(17)", QStringLiteral("苹果") },
        { "unit-tag(858)", QStringLiteral("大卡") },
        { "no-match", QStringLiteral("没有") },
    };

    std::printf("platform %s, %d runs per key, ms from click to result painted\n",
        qPrintable(QGuiApplication::platformName()), runs);
    for (const auto& c : cases) {
        std::printf("%s", c.label);
        // One run more than asked: the first of each key is shown on its own, since it also
        // lays out glyphs no earlier query needed.
        for (int run = 0; run <= runs; ++run) {
            key->setText(c.key);
            QCoreApplication::processEvents();
            QGuiApplication::sync();
            paint.seen = false;
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(button, Qt::LeftButton);
            // The paint and the flush that follows it happen in one pass of the event loop.
            while (!paint.seen) {
                QCoreApplication::processEvents();
                if (clock.elapsed() > 10000) {
                    std::fprintf(stderr, "query_latency: no paint within 10 s\n");
                    return 1;
                }
            }
            QGuiApplication::sync();
            std::printf(" %lld", static_cast<long long>(clock.nsecsElapsed()));
        }
        std::printf("\n");
    }
    return 0;
}
