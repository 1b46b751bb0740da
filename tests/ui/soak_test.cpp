// Ten thousand queries in a row through the window, as a long session would run them: every
// entry, then nothing, and again. Prints resident memory and query times for the record; only
// the memory is checked, and only where allocations are not held back by a sanitizer.

#include "Unit1.h"
#include "application.h"
#include "form_controls.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <fstream>
#include <memory>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TANDREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TANDREL_SANITIZED 1
#endif
#endif

using namespace Qt::StringLiterals;

namespace {

long residentBytes()
{
    long size = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tenThousandQueries()
    {
        TForm1 form([](QWidget*, const QString&) {}, nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* key = tandrel::test::control<QLineEdit>(&form, "Edit_SearchKey");
        auto* query = tandrel::test::control<QPushButton>(&form, "Button1");
        auto* results = tandrel::test::control<QPlainTextEdit>(&form, "Memo_show");

        constexpr int kQueries = 10'000;
        const QString keys[] = { QStringLiteral("大卡"), QStringLiteral("没有这种食物") };
        long residentAfterWarmUp = 0;
        QElapsedTimer total;
        total.start();
        for (int i = 1; i <= kQueries; ++i) {
            key->setText(keys[(i - 1) % 2]);
            QElapsedTimer timer;
            timer.start();
            query->click();
            QCoreApplication::processEvents();
            const qint64 ns = timer.nsecsElapsed();
            if (i <= 2 || i == 9 || i == 10 || i >= kQueries - 1)
                qInfo("query %d (%s): %.2f ms", i, i % 2 ? "every entry" : "none", ns / 1e6);
            if (i == 100)
                residentAfterWarmUp = residentBytes();
        }
        QCOMPARE(results->toPlainText().count(u'\n'), 1); // the last key matched nothing
        const long growth = residentBytes() - residentAfterWarmUp;
        qInfo("%d queries in %.1f s; resident memory after 100: %.1f MiB, growth since: %ld KiB",
            kQueries, total.elapsed() / 1e3, residentAfterWarmUp / 1048576.0, growth / 1024);
#ifndef TANDREL_SANITIZED
        QVERIFY2(growth < 1024 * 1024, qPrintable(QString::number(growth) + u" bytes more"_s));
#endif
    }
};

int main(int argc, char** argv)
{
    tandrel::Application app(argc, argv);
    SoakTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "soak_test.moc"
