// Keys no one would type on purpose, pasted into the key box: the window must neither crash nor
// stall, and must show exactly what the search gives for the key the box holds.

#include "Unit1.h"
#include "application.h"
#include "form_controls.h"
#include "memo_lines.h"
#include "tandrel/data/calorie_table.h"
#include "tandrel/lookup/search.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

const QString kVcLine = QStringLiteral("572/100 (大卡/克) VC饼干");

QString expectedResults(const QString& key)
{
    const auto found =
        tandrel::lookup::search(tandrel::data::calorieTable(), tandrel::ui::view(key));
    if (found.empty())
        return QStringLiteral("对不起,没有查到您要的信息.\n");
    QString shown;
    for (const auto line : found)
        shown += tandrel::ui::toQString(line) + u'\n';
    return shown;
}

} // namespace

class BadInputTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;

    template <class T> T* get(const char* name)
    {
        return tandrel::test::control<T>(form.get(), name);
    }
    QLineEdit* key() { return get<QLineEdit>("Edit_SearchKey"); }
    QPlainTextEdit* results() { return get<QPlainTextEdit>("Memo_show"); }

private Q_SLOTS:
    void init()
    {
        form = std::make_unique<TForm1>([](QWidget*, const QString&) {}, nullptr);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup() { form.reset(); }

    void pastedKey_data()
    {
        QTest::addColumn<QString>("pasted");
        const QChar nul(u'\0');
        QTest::newRow("NUL alone") << QString(nul);
        QTest::newRow("NUL inside a matching key") << u"v"_qs + nul + u"c"_qs;
        QTest::newRow("NUL after a matching key") << u"vc"_qs + nul;
        QTest::newRow("lone high surrogate") << QString(QChar(0xD800));
        QTest::newRow("lone low surrogate after a match") << u"饼干"_qs + QChar(0xDC00);
        QTest::newRow("high surrogate before a match") << QChar(0xDBFF) + u"VC"_qs;
        QTest::newRow("right-to-left mark before a match") << u"\u200Fvc"_qs;
        QTest::newRow("right-to-left override inside a match") << u"V\u202EC"_qs;
        QTest::newRow("Arabic and Hebrew")
            << u"\u0633\u0644\u0627\u0645 \u05E9\u05DC\u05D5\u05DD"_qs;
        QTest::newRow("emoji") << u"🍎"_qs;
        QTest::newRow("emoji after a match") << u"饼干🍎"_qs;
        QTest::newRow("zero-width joiner sequence") << u"👩\u200D👩\u200D👧"_qs;
        QTest::newRow("byte order mark and a match") << u"\uFEFFvc"_qs;
        QTest::newRow("1,000,000 units") << QString(1'000'000, u'a');
        QTest::newRow("1,000,000 units starting with a match")
            << u"vc"_qs + QString(999'998, u'饼');
    }

    void pastedKey()
    {
        QFETCH(QString, pasted);
        key()->setFocus(Qt::TabFocusReason);
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(key(), Qt::Key_V, Qt::ControlModifier);
        // The key box sets no length limit of its own and keeps the key unchanged.
        QCOMPARE(key()->text(), pasted);

        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(key(), Qt::Key_Return);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (pasted.size() >= 1'000'000) {
            qInfo("query with a key of %lld units: %.3f ms", static_cast<long long>(pasted.size()),
                ms);
        }
        QCOMPARE(results()->toPlainText(), expectedResults(key()->text()));

        // Still answering: pending events run, and an ordinary query works as before.
        QCoreApplication::processEvents();
        QVERIFY(form->isVisible());
        QTest::mouseDClick(key(), Qt::LeftButton);
        QVERIFY(key()->text().isEmpty());
        QTest::keyClicks(key(), QStringLiteral("vc"));
        QTest::keyClick(key(), Qt::Key_Return);
        QCOMPARE(results()->toPlainText(), kVcLine + u'\n');
    }
};

int main(int argc, char** argv)
{
    tandrel::Application app(argc, argv);
    BadInputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "bad_input_test.moc"
