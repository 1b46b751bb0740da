// The window as a user drives it: keys, clicks and what the boxes show afterwards.

#include "Unit1.h"
#include "application.h"
#include "error_report.h"
#include "form_controls.h"
#include "memo_lines.h"
#include "picture.h"
#include "skin.h"
#include "skin_style.h"
#include "tandrel/build_info.h"
#include "tandrel/data/calorie_table.h"

#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleHints>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace {

const QString kNotice = QStringLiteral("对不起,没有查到您要的信息.");
const QString kVcLine = QStringLiteral("572/100 (大卡/克) VC饼干");

struct Opened {
    QWidget* owner;
    QString address;
};

// A control whose paint handler fails while `failure` holds a message: then it fails on every
// paint, as a broken control would.
class FailsToPaint : public QWidget {
public:
    using QWidget::QWidget;
    std::string failure;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!failure.empty())
            throw std::runtime_error(failure);
    }
};

// Counts the message boxes shown and answers each one from inside its own event loop, the first
// one only after running `whileOpen` there. Extra boxes are answered at once, so a fault shows
// as a count rather than as a hang.
class BoxAnswerer : public QObject {
public:
    std::function<void()> whileOpen;
    int shown = 0;

    BoxAnswerer() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            const bool first = ++shown == 1;
            QTimer::singleShot(0, box, [this, box, first] {
                if (first && whileOpen)
                    whileOpen();
                box->accept();
            });
        }
        return false;
    }
};

// What the window asked screen readers to announce, from the start of the program on; Qt
// passes each on to its own handler as well.
QStringList announcements;
QAccessible::UpdateHandler qtsAccessibilityUpdate = nullptr;

void noteAnnouncements(QAccessibleEvent* event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        announcements.append(static_cast<QAccessibleAnnouncementEvent*>(event)->message());
#endif
    if (qtsAccessibilityUpdate)
        qtsAccessibilityUpdate(event);
}

// The system's high-contrast switch, as the skin sees it in these tests.
bool highContrast = false;

// Counts the changes of style a control goes through: each one is a restyle and a repaint.
class StyleChanges : public QObject {
public:
    int count = 0;

    explicit StyleChanges(QWidget* control) { control->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

int messageBoxesOnScreen()
{
    const auto windows = QApplication::topLevelWidgets();
    return int(std::count_if(windows.begin(), windows.end(),
        [](QWidget* w) { return qobject_cast<QMessageBox*>(w) && w->isVisible(); }));
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    QList<Opened> opened;
    // The application's style and palette before any skin: the platform's.
    QString platformStyle;
    QPalette platformPalette;

    template <class T> T* get(const char* name)
    {
        return tandrel::test::control<T>(form.get(), name);
    }
    QLineEdit* key() { return get<QLineEdit>("Edit_SearchKey"); }
    QPlainTextEdit* results() { return get<QPlainTextEdit>("Memo_show"); }
    QPlainTextEdit* notes() { return get<QPlainTextEdit>("Memo1"); }
    QTabWidget* pages() { return get<QTabWidget>("PageControl1"); }
    QPushButton* button(const char* name) { return get<QPushButton>(name); }

    // The window as the program opens it, its addresses handed to `opened`.
    void openForm()
    {
        opened.clear();
        const auto record = [this](QWidget* owner, const QString& address) {
            opened.append({ owner, address });
        };
        form = std::make_unique<TForm1>(record, nullptr);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The hidden table and the notes go in the event-loop turn after the first frame.
        QTRY_COMPARE(get<QPlainTextEdit>("Memo_Data")->document()->blockCount(), 1715);
    }

    // Moves the system's switch and tells the windows as Windows does: every top-level window
    // hears that the theme changed. Then the event loop runs once.
    static void switchHighContrast(bool on)
    {
        highContrast = on;
        QEvent change(QEvent::ThemeChange);
        for (QWindow* window : QGuiApplication::topLevelWindows())
            QCoreApplication::sendEvent(window, &change);
        QCoreApplication::processEvents();
    }

    // Everything drawn in the skin, or everything left to the platform: the application's style
    // and palette, the links' colours, and the buttons of `box` when there is one.
    void expectSkin(bool drawn, QMessageBox* box)
    {
        using tandrel::ui::SkinStyle;
        QCOMPARE(form->findChild<tandrel::ui::SkinData*>()->isActive(), drawn);
        const QColor more = get<QLabel>("Label5")->palette().color(QPalette::WindowText);
        const QColor partner = get<QLabel>("Label6")->palette().color(QPalette::WindowText);
        if (drawn) {
            QVERIFY(dynamic_cast<SkinStyle*>(QApplication::style()));
            QVERIFY(QApplication::palette() == SkinStyle::skinPalette());
            QCOMPARE(more, QColor(Qt::magenta));
            QCOMPARE(partner, QColor(Qt::blue));
        } else {
            QVERIFY(!dynamic_cast<SkinStyle*>(QApplication::style()));
            QCOMPARE(QApplication::style()->name(), platformStyle);
            QVERIFY(QApplication::palette() == platformPalette);
            QCOMPARE(more, platformPalette.color(QPalette::Link));
            QCOMPARE(partner, platformPalette.color(QPalette::Link));
        }
        if (!box)
            return;
        // The skin's button line, at the middle of the left edge, is there only in the skin.
        const auto buttons = box->findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        for (auto* b : buttons) {
            const QImage look = b->grab().toImage();
            const QColor edge = look.pixelColor(0, look.height() / 2);
            QCOMPARE(edge == QColor(0x9aa7b6) || edge == QColor(0x3b78c3), drawn);
        }
    }

    // The focused control's name; the page control's tab strip has none of its own.
    QString focusName()
    {
        QWidget* w = QApplication::focusWidget();
        return !w                    ? QStringLiteral("nothing")
            : w == pages()->tabBar() ? QStringLiteral("tabs")
                                     : w->objectName();
    }

    void focus(QWidget* w)
    {
        w->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), w->focusProxy() ? w->focusProxy() : w);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As when a screen reader listens: Qt sends no accessibility events to anyone otherwise.
        QAccessible::setActive(true);
        qtsAccessibilityUpdate = QAccessible::installUpdateHandler(noteAnnouncements);
        tandrel::ui::SkinData::setHighContrastQuery([] { return highContrast; });
        platformStyle = QApplication::style()->name();
        platformPalette = QApplication::palette();
    }

    void init()
    {
        highContrast = false;
        openForm();
    }

    void cleanup() { form.reset(); }

    void startsOnTheQueryPageWithTheFocusOnTheTabs()
    {
        QCOMPARE(pages()->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
        QCOMPARE(QApplication::focusWidget(), pages()->tabBar());
        QVERIFY(key()->text().isEmpty());
        QVERIFY(results()->toPlainText().isEmpty());
        QVERIFY(!button("Button1")->isDefault());
        QCOMPARE(form->windowTitle(), QString::fromLatin1(tandrel::kProductName));
        QCOMPARE(form->size(), QSize(465, 325));
        const QPixmap banner = get<QLabel>("Image1")->pixmap();
        QCOMPARE(banner.deviceIndependentSize().toSize(), QSize(466, 73));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(
            get<QLineEdit>("Edit_Softver")->text(), QString::fromLatin1(tandrel::kVersionText));
        QVERIFY(get<QLineEdit>("Edit_Softver")->isReadOnly());
        const QStringList tabs = { pages()->tabText(0), pages()->tabText(1), pages()->tabText(2) };
        QCOMPARE(tabs, (QStringList { u"查询"_s, u"相关常识"_s, u"关于"_s }));
    }

    // Every control's place and size in its parent, each page shown in turn so that its layout
    // has run. Labels size themselves to their text in whatever face the fallback chose, so only
    // their place and line height are fixed.
    void everyControlSitsWhereTheLayoutPutsIt_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("rect");
        struct Place {
            const char* control;
            const char* parent;
            QRect rect;
        };
        const Place places[] = {
            { "Image1", "Form1", { 0, 0, 465, 73 } },
            { "Label2", "Form1", { 216, 59, 24, 12 } },
            { "Label5", "Form1", { 15, 277, 84, 12 } },
            { "StatusBar1", "Form1", { 0, 299, 465, 26 } },
            { "PageControl1", "Form1", { 0, 73, 465, 192 } },
            { "GroupBox1", "TabSheet1", { 0, 0, 457, 164 } },
            { "Label1", "GroupBox1", { 16, 19, 132, 12 } },
            { "Memo_Data", "GroupBox1", { 11, 56, 345, 89 } },
            { "Edit_SearchKey", "GroupBox1", { 148, 14, 208, 20 } },
            { "Button1", "GroupBox1", { 362, 13, 41, 22 } },
            { "Memo_show", "GroupBox1", { 3, 40, 451, 121 } },
            { "GroupBox3", "TabSheet3", { 0, 0, 457, 164 } },
            { "Memo1", "GroupBox3", { 2, 14, 453, 148 } },
            { "GroupBox2", "TabSheet2", { 0, 0, 457, 164 } },
            { "Label3", "GroupBox2", { 82, 32, 240, 12 } },
            { "Label4", "GroupBox2", { 160, 64, 132, 12 } },
            { "Label6", "GroupBox2", { 184, 104, 84, 12 } },
            { "Button2", "Form1", { 227, 270, 75, 25 } },
            { "Button3", "Form1", { 307, 270, 75, 25 } },
            { "Edit_Softver", "Form1", { 243, 58, 95, 15 } },
            { "Button4", "Form1", { 387, 270, 75, 25 } },
        };
        for (const Place& p : places)
            QTest::newRow(p.control) << p.control << p.parent << p.rect;
    }

    void everyControlSitsWhereTheLayoutPutsIt()
    {
        QFETCH(QString, control);
        QFETCH(QString, parent);
        QFETCH(QRect, rect);
        for (int page = pages()->count() - 1; page >= 0; --page)
            pages()->setCurrentIndex(page);
        QWidget* const w = get<QWidget>(control.toLatin1());
        QCOMPARE(w->parentWidget()->objectName(), parent);
        if (qobject_cast<QLabel*>(w) && control != u"Image1"_s) {
            QCOMPARE(w->pos(), rect.topLeft());
            QCOMPARE(w->height(), rect.height());
        } else {
            QCOMPARE(w->geometry(), rect);
        }
    }

    // The pages fill the page control's display area below its row of tabs.
    void pagesAre457By164BelowTheTabs()
    {
        QTabWidget* const pc = pages();
        for (int page = 0; page < pc->count(); ++page) {
            pc->setCurrentIndex(page);
            QWidget* const sheet = pc->widget(page);
            QCOMPARE(sheet->size(), QSize(457, 164));
            const QRect area(sheet->mapTo(pc, QPoint(0, 0)), sheet->size());
            QVERIFY(pc->rect().contains(area));
            QVERIFY(area.top() >= pc->tabBar()->geometry().bottom());
        }
    }

    void controlsUseTheWindowFont()
    {
        const QFontInfo window(form->font());
        QCOMPARE(window.pixelSize(), 12);
        for (auto* w : form->findChildren<QWidget*>()) {
            if (w->objectName() == u"StatusBar1"_s
                || w->parentWidget()->objectName() == u"StatusBar1"_s)
                continue;
            QCOMPARE(QFontInfo(w->font()).family(), window.family());
            QCOMPARE(QFontInfo(w->font()).pixelSize(), 12);
        }
    }

    void hiddenBoxHoldsTheWholeTable()
    {
        auto* data = get<QPlainTextEdit>("Memo_Data");
        QVERIFY(!data->isVisible());
        QCOMPARE(data->focusPolicy(), Qt::NoFocus);
        QCOMPARE(data->document()->blockCount(), 1715);
        QCOMPARE(data->toPlainText(), tandrel::ui::toQString(tandrel::data::calorieTable()));
    }

    // Input or a query that comes before the window's first frame finds the table and the notes
    // there all the same.
    void boxesAreFilledBeforeTheFirstInputOrQuery_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("results"); // lines in Memo_show afterwards
        QTest::newRow("a click on the query button") << "click" << 17;
        QTest::newRow("a screen reader's press of the query button") << "press" << 17;
        QTest::newRow("a key typed into the key box") << "key" << 0;
    }

    void boxesAreFilledBeforeTheFirstInputOrQuery()
    {
        QFETCH(QString, first);
        QFETCH(int, results);
        TForm1 fresh([](QWidget*, const QString&) {}, nullptr);
        fresh.show(); // and no turn of the event loop: nothing is drawn yet
        auto* table = tandrel::test::control<QPlainTextEdit>(&fresh, "Memo_Data");
        auto* key = tandrel::test::control<QLineEdit>(&fresh, "Edit_SearchKey");
        auto* go = tandrel::test::control<QPushButton>(&fresh, "Button1");
        // Were the table there already, the rows would prove nothing.
        QVERIFY(table->document()->isEmpty());

        // What the key box's own handlers see when the key arrives.
        struct Watch : QObject {
            QPlainTextEdit* table;
            int linesSeen = -1;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::KeyPress)
                    linesSeen = table->document()->blockCount();
                return false;
            }
        } watch;
        watch.table = table;
        key->installEventFilter(&watch);

        key->setText(QStringLiteral("苹果"));
        if (first == u"click"_s)
            QTest::mouseClick(go, Qt::LeftButton);
        else if (first == u"press"_s)
            go->click();
        else
            QTest::keyClick(key, Qt::Key_End);

        QCOMPARE(table->toPlainText(), tandrel::ui::toQString(tandrel::data::calorieTable()));
        QCOMPARE(tandrel::test::control<QPlainTextEdit>(&fresh, "Memo1")->toPlainText(),
            notes()->toPlainText());
        if (first == u"key"_s)
            QCOMPARE(watch.linesSeen, 1715);
        const QString shown =
            tandrel::test::control<QPlainTextEdit>(&fresh, "Memo_show")->toPlainText();
        QCOMPARE(shown.count(u'\n'), results);
    }

    // The window carries its pictures in a form of its own; they must be their sources' pixels.
    void picturesAreThePixelsOfTheirSources_data()
    {
        QTest::addColumn<int>("iconSize"); // 0: the banner
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QString>("source");
        const QString banners = QStringLiteral(TANDREL_BANNER_PNG_DIR "/");
        const QString icons = QStringLiteral(TANDREL_ICON_PNG_DIR "/");
        QTest::newRow("banner") << 0 << 1.0 << banners + u"banner.png"_s;
        QTest::newRow("banner for screens scaled by 2") << 0 << 2.0 << banners + u"banner@2x.png"_s;
        for (int size : { 16, 32, 48, 256 })
            QTest::addRow("window icon, %d pixels", size)
                << size << 1.0 << icons + QStringLiteral("tandrel-%1.png").arg(size);
    }

    void picturesAreThePixelsOfTheirSources()
    {
        QFETCH(int, iconSize);
        QFETCH(qreal, scale);
        QFETCH(QString, source);
        // The window shows the banner for the screen it is on, which here is not scaled.
        const QPixmap shown = iconSize ? form->windowIcon().pixmap(QSize(iconSize, iconSize))
            : scale == 1.0
            ? get<QLabel>("Image1")->pixmap()
            : tandrel::ui::builtInPicture(QStringLiteral(":/tandrel/pictures/banner@2x.pam"), 2.0);
        const QPixmap expected(source);
        QVERIFY2(!expected.isNull(), qPrintable(source));
        QCOMPARE(shown.devicePixelRatio(), expected.devicePixelRatio());
        const QImage a = shown.toImage(), b = expected.toImage();
        QCOMPARE(a.format(), b.format());
        QCOMPARE(a.size(), b.size());
        // Byte for byte; the PNG's colour space is a label the window never acts on.
        const auto row = static_cast<std::size_t>(a.width()) * a.depth() / 8;
        for (int y = 0; y < a.height(); ++y)
            QVERIFY2(std::memcmp(a.constScanLine(y), b.constScanLine(y), row) == 0,
                qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }

    void namesAndHostInTheStatusPanelAndTheAboutText()
    {
        const QString product = QString::fromLatin1(tandrel::kProductName);
        const QString maker = QString::fromUtf8(tandrel::settings::kMakerName);
        const QString host = QString::fromLatin1(tandrel::settings::kMakerHost);
        auto* panel = get<QStatusBar>("StatusBar1")->findChild<QLabel*>();
        QVERIFY(panel);
        QCOMPARE(panel->text(), maker + QStringLiteral(" 值得关注 ") + host);
        // One panel across the whole bar, so all of its text shows.
        QVERIFY(panel->width() >= get<QStatusBar>("StatusBar1")->width() - 4);
        QCOMPARE(get<QLabel>("Label3")->text(), product + u' ' + maker + u' ' + host);
        QCOMPARE(get<QLabel>("Label6")->text(), QString::fromUtf8(tandrel::settings::kPartnerName));
    }

    void tabOrder_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("forward");
        QTest::newRow("query page")
            << 0
            << QStringList { u"Edit_SearchKey"_s, u"Button1"_s, u"Memo_show"_s, u"Button2"_s,
                   u"Button3"_s, u"Edit_Softver"_s, u"Button4"_s, u"tabs"_s };
        QTest::newRow("reference page") << 1
                                        << QStringList { u"Memo1"_s, u"Button2"_s, u"Button3"_s,
                                               u"Edit_Softver"_s, u"Button4"_s, u"tabs"_s };
        QTest::newRow("about page") << 2
                                    << QStringList { u"Button2"_s, u"Button3"_s, u"Edit_Softver"_s,
                                           u"Button4"_s, u"tabs"_s };
    }

    void tabOrder()
    {
        QFETCH(int, page);
        QFETCH(QStringList, forward);
        pages()->setCurrentIndex(page);
        focus(pages());
        QStringList seen;
        for (int i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << focusName();
        }
        QCOMPARE(seen, forward);
        QStringList backward;
        for (int i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            backward.prepend(focusName());
        }
        backward.append(backward.takeFirst());
        QCOMPARE(backward, forward);
    }

    void queryShowsTheResultLinesEachEndedByALineBreak_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("heard"); // what a screen reader learns of the outcome
        QTest::newRow("apple") << "苹果" << 17 << "336/100 (大卡/克) 苹果脯"
                               << "17 条结果";
        QTest::newRow("every entry") << "大卡" << 858 << "612/100 (大卡/克) 油炸土豆片"
                                     << "858 条结果";
        QTest::newRow("lower case") << "vc" << 1 << kVcLine << "1 条结果";
        QTest::newRow("nothing") << "苹果 " << 1 << kNotice << kNotice;
        QTest::newRow("empty") << "" << 1 << kNotice << kNotice;
    }

    void queryShowsTheResultLinesEachEndedByALineBreak()
    {
        QFETCH(QString, key);
        QFETCH(int, lines);
        QFETCH(QString, first);
        QFETCH(QString, heard);
        results()->setPlainText(QStringLiteral("typed by the user\nover two lines"));
        this->key()->setText(key);
        announcements.clear();
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        QCOMPARE(QAccessible::queryAccessibleInterface(results())->text(QAccessible::Description),
            heard);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QCOMPARE(announcements, QStringList { heard });
#endif
        const QString text = results()->toPlainText();
        QVERIFY(text.endsWith(u'\n'));
        const QStringList shown = text.chopped(1).split(u'\n');
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown.first(), first);
        QVERIFY(!shown.contains(QString()));
        QCOMPARE(this->key()->text(), key);
        QVERIFY(results()->textCursor().atEnd());
    }

    void secondQueryReplacesTheFirst()
    {
        key()->setText(QStringLiteral("大卡"));
        button("Button1")->click();
        key()->setText(QStringLiteral("VC"));
        button("Button1")->click();
        QCOMPARE(results()->toPlainText(), kVcLine + u'\n');
        button("Button1")->click();
        QCOMPARE(results()->toPlainText(), kVcLine + u'\n');
    }

    void doubleClickEmptiesTheKeyAndKeepsTheResults()
    {
        key()->setText(QStringLiteral("vc"));
        button("Button1")->click();
        QTest::mouseDClick(key(), Qt::LeftButton);
        QVERIFY(key()->text().isEmpty());
        QCOMPARE(results()->toPlainText(), kVcLine + u'\n');
        button("Button1")->click();
        QCOMPARE(results()->toPlainText(), kNotice + u'\n');
    }

    // Where Enter goes, and where the focus lands when the page changes first. "query" means
    // Memo_show was replaced by the key's results.
    void enter_data()
    {
        QTest::addColumn<bool>("keyBoxFirst"); // the key box had the focus once before
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<QString>("switches"); // page switches made then, in order
        QTest::addColumn<QString>("focusAfter"); // where they leave the focus
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("query");
        QTest::addColumn<QString>("opened"); // the address a pressed link button opened

        const int none = Qt::NoModifier;
        const int enter = Qt::Key_Return;
        const int keypad = Qt::KeypadModifier;
        const QString update = QString::fromLatin1(tandrel::settings::kMakerSite) + u"/?qq="_s
            + QString::fromLatin1(tandrel::kProductWord)
            + QString::fromLatin1(tandrel::kVersionText);
        const QString shop = QString::fromLatin1(tandrel::settings::kShopLink);
        auto row = [&](const char* what, bool keyBoxFirst, int page, const char* focusOn, int key,
                       int modifiers, bool query, const QString& opened = {}) {
            const QString control = QString::fromLatin1(focusOn);
            QTest::newRow(what) << keyBoxFirst << page << control << QString() << control << key
                                << modifiers << query << opened;
        };
        auto switched = [&](const char* what, bool keyBoxFirst, int page, const char* focusOn,
                            const char* switches, const char* focusAfter, bool query) {
            QTest::newRow(what) << keyBoxFirst << page << QString::fromLatin1(focusOn)
                                << QString::fromLatin1(switches) << QString::fromLatin1(focusAfter)
                                << enter << none << query << QString();
        };

        row("on the tabs before the key box had the focus", false, 0, "tabs", enter, none, false);
        row("on the version field before", false, 0, "Edit_Softver", enter, none, false);
        row("in the key box", true, 0, "Edit_SearchKey", enter, none, true);
        row("keypad Enter in the key box", true, 0, "Edit_SearchKey", Qt::Key_Enter, keypad, true);
        row("Shift+Enter in the key box", true, 0, "Edit_SearchKey", enter, Qt::ShiftModifier,
            false);
        row("Ctrl+Enter in the key box", true, 0, "Edit_SearchKey", enter, Qt::ControlModifier,
            false);
        row("Alt+Enter in the key box", true, 0, "Edit_SearchKey", enter, Qt::AltModifier, false);
        row("on the tabs afterwards", true, 0, "tabs", enter, none, true);
        row("on the version field afterwards", true, 0, "Edit_Softver", enter, none, true);
        row("in the results box", true, 0, "Memo_show", enter, none, false);
        row("on the query button itself, before", false, 0, "Button1", enter, none, true);
        row("keypad Enter on the query button", false, 0, "Button1", Qt::Key_Enter, keypad, true);
        row("Space on the query button", false, 0, "Button1", Qt::Key_Space, none, true);
        row("Shift+Enter on the query button", true, 0, "Button1", enter, Qt::ShiftModifier, false);
        row("Ctrl+Enter on the query button", true, 0, "Button1", enter, Qt::ControlModifier,
            false);
        row("Alt+Enter on the query button", true, 0, "Button1", enter, Qt::AltModifier, false);
        row("Shift+keypad Enter on the query button", true, 0, "Button1", Qt::Key_Enter,
            keypad | Qt::ShiftModifier, false);
        row("on the update button", true, 0, "Button2", enter, none, false, update);
        row("keypad Enter on the update button", true, 0, "Button2", Qt::Key_Enter, keypad, false,
            update);
        row("Shift+Enter on the update button", true, 0, "Button2", enter, Qt::ShiftModifier,
            false);
        row("Ctrl+Enter on the exit button", true, 0, "Button3", enter, Qt::ControlModifier, false);
        row("on the shop button", true, 0, "Button4", enter, none, false, shop);
        row("Alt+Enter on the shop button", true, 0, "Button4", enter, Qt::AltModifier, false);
        row("in the notes box", true, 1, "Memo1", enter, none, false);
        row("on the tabs of the notes page", true, 1, "tabs", enter, none, false);
        row("on the tabs of the about page", true, 2, "tabs", enter, none, false);

        // Leaving a page from inside it selects the first control of the new one.
        switched("Ctrl+Tab from the results box", true, 0, "Memo_show", "Ctrl+Tab", "Memo1", false);
        switched("Ctrl+Tab there and back from the results box", true, 0, "Memo_show",
            "Ctrl+Tab Ctrl+Shift+Tab", "Edit_SearchKey", true);
        switched("Ctrl+Shift+Tab from the notes box, key box never entered", false, 1, "Memo1",
            "Ctrl+Shift+Tab", "Edit_SearchKey", true);
        switched("Ctrl+Tab from the notes box to the about page", true, 1, "Memo1", "Ctrl+Tab",
            "tabs", false);
        // The about page hands the focus to the tab strip, so the third Ctrl+Tab comes from there.
        switched("Ctrl+Tab round from the key box", true, 0, "Edit_SearchKey",
            "Ctrl+Tab Ctrl+Tab Ctrl+Tab", "tabs", true);
        // From the tab strip, by key or by mouse, the focus is on the tab strip afterwards.
        switched(
            "Ctrl+Tab on the tabs of the about page", true, 2, "tabs", "Ctrl+Tab", "tabs", true);
        switched("Right arrow on the tabs", true, 0, "tabs", "Right", "tabs", false);
        switched("Left arrow on the tabs of the notes page", true, 1, "tabs", "Left", "tabs", true);
        switched("a click on the notes tab from the key box", true, 0, "Edit_SearchKey", "click1",
            "tabs", false);
        switched("a click on the query tab from the notes box", true, 1, "Memo1", "click0", "tabs",
            true);
        switched("a click on the shown tab from the results box", true, 0, "Memo_show", "click0",
            "tabs", true);
        switched("a click on the about tab from the update button", true, 0, "Button2", "click2",
            "tabs", false);
    }

    void enter()
    {
        QFETCH(bool, keyBoxFirst);
        QFETCH(int, page);
        QFETCH(QString, focusOn);
        QFETCH(QString, switches);
        QFETCH(QString, focusAfter);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, query);
        QFETCH(QString, opened);

        this->key()->setText(QStringLiteral("vc"));
        const QString before = QStringLiteral("before");
        results()->setPlainText(before);
        if (keyBoxFirst)
            focus(this->key());
        QCOMPARE(button("Button1")->isDefault(), keyBoxFirst);
        pages()->setCurrentIndex(page);
        focus(focusOn == u"tabs"_s ? pages()->tabBar() : get<QWidget>(focusOn.toLatin1()));

        QTabBar* const tabs = pages()->tabBar();
        for (const QString& step : switches.split(u' ', Qt::SkipEmptyParts)) {
            QWidget* const now = QApplication::focusWidget();
            if (step == u"Ctrl+Tab"_s)
                QTest::keyClick(now, Qt::Key_Tab, Qt::ControlModifier);
            else if (step == u"Ctrl+Shift+Tab"_s)
                QTest::keyClick(now, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            else if (step == u"Right"_s)
                QTest::keyClick(now, Qt::Key_Right);
            else if (step == u"Left"_s)
                QTest::keyClick(now, Qt::Key_Left);
            else if (step.startsWith(u"click"_s))
                QTest::mouseClick(
                    tabs, Qt::LeftButton, {}, tabs->tabRect(step.back().digitValue()).center());
            else
                QFAIL(qPrintable(u"unknown step "_s + step));
        }
        QCOMPARE(focusName(), focusAfter);

        QWidget* const target = QApplication::focusWidget();
        auto* box = qobject_cast<QPlainTextEdit*>(target);
        const QString boxBefore = box ? box->toPlainText() : QString();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(results()->toPlainText() == kVcLine + u'\n', query);
        if (box) {
            QCOMPARE(box->toPlainText().size(), boxBefore.size() + 1);
            QCOMPARE(box->toPlainText().count(u'\n'), boxBefore.count(u'\n') + 1);
        }
        QCOMPARE(this->opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(this->opened.first().address, opened);
        QVERIFY(form->isVisible());
    }

    void defaultButtonLooksItWhileNoOtherButtonHasTheFocus()
    {
        focus(key());
        QVERIFY(button("Button1")->isDefault());
        focus(button("Button3"));
        QVERIFY(!button("Button1")->isDefault());
        focus(results());
        QVERIFY(button("Button1")->isDefault());
    }

    void notesKeepEditsAcrossPageSwitches()
    {
        QStringList lines = notes()->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 34);
        QCOMPARE(lines[0], QStringLiteral("成人每日需要热量"));
        QCOMPARE(lines[24], QString());
        QVERIFY(notes()->isReadOnly() == false);
        pages()->setCurrentIndex(1);
        focus(notes());
        QTest::keyClicks(notes(), QStringLiteral("abc"));
        const QString edited = notes()->toPlainText();
        QCOMPARE(edited.size(), 647 + 33 + 3);
        pages()->setCurrentIndex(0);
        key()->setText(QStringLiteral("vc"));
        button("Button1")->click();
        pages()->setCurrentIndex(2);
        pages()->setCurrentIndex(1);
        QCOMPARE(notes()->toPlainText(), edited);
    }

    // Whatever puts text into the key box, the box holds one line: CR and LF go, every other
    // character stays where it was.
    void keyBoxHoldsOneLine_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("before"); // in the box, the caret at the middle
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("a copied result line, pasted") << "paste"
                                                      << ""
                                                      << "苹果脯\n"
                                                      << "苹果脯";
        QTest::newRow("from a Windows clipboard") << "paste"
                                                  << ""
                                                  << "苹果脯\r\n"
                                                  << "苹果脯";
        QTest::newRow("an old Mac's line end") << "paste"
                                               << ""
                                               << "苹果\r"
                                               << "苹果";
        QTest::newRow("blanks stay") << "paste"
                                     << ""
                                     << " 苹果 \r\n"
                                     << " 苹果 ";
        QTest::newRow("two lines run together") << "paste"
                                                << ""
                                                << "a\r\nb\n"
                                                << "ab";
        QTest::newRow("into the middle, the rest kept") << "paste"
                                                        << "ab"
                                                        << "x\ny"
                                                        << "axyb";
        QTest::newRow("only a line break") << "paste"
                                           << "ab"
                                           << "\r\n"
                                           << "ab";
        QTest::newRow("dropped") << "drop"
                                 << ""
                                 << "苹果脯\r\n"
                                 << "苹果脯";
        QTest::newRow("set by the program") << "set"
                                            << ""
                                            << "vc\n"
                                            << "vc";
        QTest::newRow("set by a screen reader") << "accessible"
                                                << ""
                                                << "\nvc\r\n"
                                                << "vc";
        QTest::newRow("inserted by a screen reader") << "insert"
                                                     << "ab"
                                                     << "x\r\n"
                                                     << "axb";
    }

    void keyBoxHoldsOneLine()
    {
        QFETCH(QString, way);
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QString, key);
        QLineEdit* const box = this->key();
        focus(box);
        box->setText(before);
        box->setCursorPosition(int(before.size() / 2));
        QAccessibleInterface* const a = QAccessible::queryAccessibleInterface(box);
        if (way == u"paste"_s) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else if (way == u"drop"_s) {
            auto* data = new QMimeData;
            data->setText(text);
            const QPoint at = box->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(box, &enter);
            QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(box, &drop);
            delete data;
        } else if (way == u"set"_s) {
            box->setText(text);
        } else if (way == u"accessible"_s) {
            a->setText(QAccessible::Value, text);
        } else if (way == u"insert"_s) {
            a->editableTextInterface()->insertText(int(before.size() / 2), text);
        }
        QCOMPARE(box->text(), key);
        button("Button1")->click();
        if (key == u"苹果脯"_s)
            QCOMPARE(results()->toPlainText(), u"336/100 (大卡/克) 苹果脯\n"_s);
    }

    void aCopiedResultLinePastedAsTheKeyFindsThatLine()
    {
        key()->setText(QStringLiteral("苹果"));
        button("Button1")->click();
        // The second line, selected with its line break as a keyboard user selects a line.
        focus(results());
        QTest::keyClick(results(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(results(), Qt::Key_Down);
        QTest::keyClick(results(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(results(), Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.endsWith(u'\n'), qPrintable(copied));
        focus(key());
        QTest::keyClick(key(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(key(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(key(), Qt::Key_Return);
        QCOMPARE(results()->toPlainText(), copied);
    }

    // Undo covers the user's own edits: the lines a query put in stay, by key or by menu.
    void undoInTheResultsBoxStopsAtTheQuerysLines_data()
    {
        QTest::addColumn<QString>("typed"); // by the user after the query, before the undo
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("right after a query") << "" << false;
        QTest::newRow("right after a query, from the menu") << "" << true;
        QTest::newRow("after typing") << "xy" << false;
        QTest::newRow("after typing, from the menu") << "xy" << true;
    }

    void undoInTheResultsBoxStopsAtTheQuerysLines()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byMenu);
        results()->setPlainText(QStringLiteral("typed before"));
        key()->setText(QStringLiteral("vc"));
        button("Button1")->click();
        focus(results());
        QTest::keyClicks(results(), typed);
        QCOMPARE(results()->toPlainText(), kVcLine + u'\n' + typed);
        for (int i = 0; i < 3; ++i) {
            if (byMenu) {
                std::unique_ptr<QMenu> menu(results()->createStandardContextMenu());
                QAction* const undo = menu->actions().first();
                QCOMPARE(undo->isEnabled(), i == 0 && !typed.isEmpty());
                undo->trigger();
            } else {
                QTest::keyClick(results(), Qt::Key_Z, Qt::ControlModifier);
            }
            QCOMPARE(results()->toPlainText(), kVcLine + u'\n');
        }
    }

    // Shift+Enter is Enter in both multi-line boxes: a line break, never U+2028.
    void shiftEnterStartsANewLine_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int shift = Qt::ShiftModifier;
        QTest::newRow("results box") << "Memo_show" << int(Qt::Key_Return) << shift;
        QTest::newRow("results box, keypad")
            << "Memo_show" << int(Qt::Key_Enter) << int(shift | Qt::KeypadModifier);
        QTest::newRow("notes box") << "Memo1" << int(Qt::Key_Return) << shift;
        QTest::newRow("notes box, plain Enter")
            << "Memo1" << int(Qt::Key_Return) << int(Qt::NoModifier);
    }

    void shiftEnterStartsANewLine()
    {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto* const memo = get<QPlainTextEdit>(box.toLatin1());
        focus(this->key());
        pages()->setCurrentIndex(box == u"Memo1"_s ? 1 : 0);
        memo->setPlainText(QStringLiteral("ab"));
        focus(memo);
        QTextCursor caret = memo->textCursor();
        caret.setPosition(1);
        memo->setTextCursor(caret);
        const QString resultsBefore = results()->toPlainText();
        QTest::keyClick(memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(memo->toPlainText(), u"a\nb"_s);
        QCOMPARE(memo->document()->blockCount(), 2);
        QCOMPARE(memo->textCursor().position(), 2);
        if (memo != results())
            QCOMPARE(results()->toPlainText(), resultsBefore);
    }

    // What a screen reader is told of the results box: the query's outcome while the box holds
    // the query's lines, nothing once the user has changed them.
    void resultsDescriptionFollowsTheirContent()
    {
        auto description = [this] {
            return QAccessible::queryAccessibleInterface(results())->text(QAccessible::Description);
        };
        QCOMPARE(description(), QString());
        key()->setText(QStringLiteral("苹果"));
        button("Button1")->click();
        QCOMPARE(description(), u"17 条结果"_s);
        focus(results());
        QTest::keyClick(results(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(results(), Qt::Key_Delete);
        QVERIFY(results()->toPlainText().isEmpty());
        QCOMPARE(description(), QString());
        QTest::keyClick(results(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(description(), u"17 条结果"_s);
        QTest::keyClicks(results(), QStringLiteral("x"));
        QCOMPARE(description(), QString());
        key()->setText(QStringLiteral("没有这种食物"));
        button("Button1")->click();
        QCOMPARE(description(), kNotice);
    }

    // No control of a page that is not showing takes the focus, by a call of the program's, a
    // screen reader's focus action, or a key; what it holds stays, and it is reachable again
    // once its page shows.
    void controlsOfPagesNotShowingTakeNoFocus_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        QTest::newRow("notes box from the query page") << 0 << "Memo1";
        QTest::newRow("key box from the about page") << 2 << "Edit_SearchKey";
        QTest::newRow("results box from the notes page") << 1 << "Memo_show";
        QTest::newRow("query button from the about page") << 2 << "Button1";
    }

    void controlsOfPagesNotShowingTakeNoFocus()
    {
        QFETCH(int, page);
        QFETCH(QString, control);
        auto* const target = get<QWidget>(control.toLatin1());
        int home = 0;
        while (!pages()->widget(home)->isAncestorOf(target))
            ++home;
        auto textOf = [target] {
            if (auto* box = qobject_cast<QPlainTextEdit*>(target))
                return box->toPlainText();
            if (auto* box = qobject_cast<QLineEdit*>(target))
                return box->text();
            return QString();
        };
        const QString held = textOf();
        pages()->setCurrentIndex(page);
        focus(pages());
        QWidget* const focused = QApplication::focusWidget();

        target->setFocus(Qt::OtherFocusReason);
        QAccessibleInterface* const a = QAccessible::queryAccessibleInterface(target);
        if (a->actionInterface())
            a->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zz"));
        QCOMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(textOf(), held);
        QVERIFY(!a->state().focused);

        pages()->setCurrentIndex(home);
        target->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        QCOMPARE(textOf(), held);
    }

    void linksOpenTheirAddresses_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("address");
        const QString maker = QString::fromLatin1(tandrel::settings::kMakerSite);
        const QString partner = QString::fromLatin1(tandrel::settings::kPartnerSite);
        const QString shop = QString::fromLatin1(tandrel::settings::kShopLink);
        // The query is the product word and whatever the version field holds, as it holds it.
        const QString word = QString::fromLatin1(tandrel::kProductWord);
        const QString v = QString::fromLatin1(tandrel::kVersionText);
        QTest::newRow("more tools") << "Label5" << v << maker + u"/XiaZai/?cls=12&qq="_s + word + v;
        QTest::newRow("update") << "Button2" << v << maker + u"/?qq="_s + word + v;
        QTest::newRow("partner") << "Label6" << v << partner + u"/?qq="_s + word + v;
        QTest::newRow("shop") << "Button4" << v << shop;
        QTest::newRow("more tools, no version") << "Label5"
                                                << "" << maker + u"/XiaZai/?cls=12&qq="_s + word;
        QTest::newRow("update, no version") << "Button2"
                                            << "" << maker + u"/?qq="_s + word;
        QTest::newRow("partner, no version") << "Label6"
                                             << "" << partner + u"/?qq="_s + word;
        QTest::newRow("shop, no version") << "Button4"
                                          << "" << shop;
        QTest::newRow("update, version as typed")
            << "Button2"
            << " 2.0 &x=%41#é" << maker + u"/?qq="_s + word + u" 2.0 &x=%41#é"_s;
    }

    void linksOpenTheirAddresses()
    {
        QFETCH(QString, control);
        QFETCH(QString, version);
        QFETCH(QString, address);
        get<QLineEdit>("Edit_Softver")->setText(version);
        if (control == u"Label6"_s)
            pages()->setCurrentIndex(2);
        QWidget* w = get<QWidget>(control.toLatin1());
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].address, address);
        QCOMPARE(opened[1].address, address);
        QCOMPARE(opened[0].owner, form.get());
        QVERIFY(results()->toPlainText().isEmpty());
    }

    // Presses and releases on a link as the window system reports them, at the given times in
    // milliseconds, inside the link or just outside its edge. Qt tells a double-click from two
    // clicks by the time between the presses, as Windows does; its second press opens nothing,
    // and a third press is a click again.
    void linksOpenOncePerClickNotPerPress_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("steps"); // "p" press, "r" release, "o" outside; @ time
        QTest::addColumn<int>("opens");
        const int slow = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
        const auto two = [](int gap) { return QStringLiteral("p@0 r@0 p@%1 r@%1").arg(gap); };
        QTest::newRow("click") << "Label5"
                               << "p@0 r@0" << 1;
        QTest::newRow("double-click") << "Label5" << two(80) << 1;
        QTest::newRow("double-click, partner") << "Label6" << two(80) << 1;
        QTest::newRow("two clicks") << "Label5" << two(slow) << 2;
        QTest::newRow("triple-click") << "Label5"
                                      << "p@0 r@0 p@80 r@80 p@160 r@160" << 2;
        QTest::newRow("quadruple-click") << "Label5"
                                         << "p@0 r@0 p@80 r@80 p@160 r@160 p@240 r@240" << 2;
        QTest::newRow("double-click, then a click")
            << "Label5" << two(80) + QStringLiteral(" p@%1 r@%1").arg(80 + slow) << 2;
        QTest::newRow("press inside, release outside") << "Label5"
                                                       << "p@0 ro@0" << 0;
        QTest::newRow("press outside, release inside") << "Label5"
                                                       << "po@0 r@0" << 0;
        QTest::newRow("double-click ending outside") << "Label5"
                                                     << "p@0 r@0 p@80 ro@80" << 1;
        QTest::newRow("double-click begun outside") << "Label5"
                                                    << "po@0 ro@0 p@80 r@80" << 0;
    }

    void linksOpenOncePerClickNotPerPress()
    {
        QFETCH(QString, control);
        QFETCH(QString, steps);
        QFETCH(int, opens);
        if (control == u"Label6"_s)
            pages()->setCurrentIndex(2);
        QWidget* link = get<QWidget>(control.toLatin1());
        QWindow* window = form->windowHandle();
        // Close enough for the two to make a double-click.
        const QPoint inside = link->mapTo(form.get(), QPoint(1, 4));
        const QPoint outside = link->mapTo(form.get(), QPoint(-1, 4));
        // Well after any earlier event, so that nothing before counts as a first press.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const int start = QTest::lastMouseTimestamp + 10 * interval;
        int time = start;
        for (const QString& step : steps.split(u' ')) {
            const bool press = step.startsWith(u'p');
            const QPoint at = step.at(1) == u'o' ? outside : inside;
            time = start + step.section(u'@', 1).toInt();
            qt_handleMouseEvent(window, at, window->mapToGlobal(at),
                press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, {}, time);
            QCoreApplication::processEvents();
        }
        QTest::lastMouseTimestamp = time + interval;
        QCOMPARE(opened.size(), opens);
        for (const Opened& o : opened)
            QCOMPARE(o.address, opened.first().address);
    }

    // A control tagged 99 is drawn exactly as the platform draws it without the skin; any other,
    // message boxes made later and without a parent included, is drawn in the skin.
    void skinDrawsEveryControlButOneTagged99()
    {
        auto* plain = new QPushButton(QStringLiteral("按钮"), form.get());
        auto* tagged = new QPushButton(QStringLiteral("按钮"), form.get());
        tagged->setProperty("tag", 99);
        for (auto* b : { plain, tagged }) {
            b->setGeometry(0, 0, 75, 25);
            b->show();
            // Wherever the pointer happens to be, neither is under it.
            b->setAttribute(Qt::WA_UnderMouse, false);
        }
        const QImage skinned = plain->grab().toImage();
        const QImage left = tagged->grab().toImage();
        QVERIFY(skinned != left);
        // The skin's button line, at the middle of the left edge.
        QCOMPARE(skinned.pixelColor(0, skinned.height() / 2), QColor(0x9aa7b6));

        QMessageBox box(
            QMessageBox::Critical, QString::fromLatin1(tandrel::kProductName), QStringLiteral("x"));
        box.show();
        const auto buttons = box.findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        for (auto* b : buttons) {
            const QImage look = b->grab().toImage();
            const QColor line(b->isDefault() || b->hasFocus() ? 0x3b78c3 : 0x9aa7b6);
            QCOMPARE(look.pixelColor(0, look.height() / 2), line);
        }
        box.hide();

        // The skin goes with the window; the platform's own look comes back.
        const QFont font = tagged->font();
        form.reset();
        QWidget window;
        auto* platform = new QPushButton(QStringLiteral("按钮"), &window);
        platform->setFont(font);
        platform->setGeometry(0, 0, 75, 25);
        window.show();
        platform->setAttribute(Qt::WA_UnderMouse, false);
        QCOMPARE(platform->grab().toImage(), left);
    }

    // Windows' high contrast switched on and off while the window is open: every window, an open
    // message box included, steps aside for the platform's style and colours, the two links take
    // the platform's link colour, and the skin comes back when high contrast goes off. Each
    // switch restyles a control once, however many windows hear of it, and a theme change that
    // leaves the switch where it was restyles nothing.
    void skinFollowsHighContrastWhileTheWindowIsOpen()
    {
        QMessageBox box(
            QMessageBox::Critical, QString::fromLatin1(tandrel::kProductName), QStringLiteral("x"));
        box.show();
        StyleChanges changes(get<QLabel>("Label5"));
        expectSkin(true, &box);
        int switches = 0;
        bool was = false;
        for (bool on : { true, true, false, false, true, false }) {
            switchHighContrast(on);
            switches += on != was;
            was = on;
            expectSkin(!on, &box);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(changes.count, switches);
        }
    }

    // On before the window opens, high contrast keeps the skin out of its first frame; switched
    // off, it lets the skin in.
    void skinStartsAsideUnderHighContrastAndComesBack()
    {
        form.reset();
        highContrast = true;
        openForm();
        expectSkin(false, nullptr);
        if (QTest::currentTestFailed())
            return;
        switchHighContrast(false);
        expectSkin(true, nullptr);
    }

    void opensInTheMiddleOfTheDesktop()
    {
        form->placeAtDesktopCentre();
        const QRect desktop = form->screen()->virtualGeometry();
        const QRect frame = form->frameGeometry();
        QCOMPARE(frame.left(), desktop.left() + desktop.width() / 2 - frame.width() / 2);
        QCOMPARE(frame.top(), desktop.top() + desktop.height() / 2 - frame.height() / 2);
    }

    // The middle by the halves of the desktop's and the window's sizes, each rounded down, and
    // never off the desktop's left or top edge.
    void centredByTheHalvesOfEachSize_data()
    {
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("topLeft");
        const QRect screen(0, 0, 1280, 800);
        QTest::newRow("scale 1 under openbox") << screen << QSize(467, 346) << QPoint(407, 227);
        QTest::newRow("scale 1.5") << screen << QSize(700, 509) << QPoint(290, 146);
        QTest::newRow("scale 2") << screen << QSize(932, 671) << QPoint(174, 65);
        QTest::newRow("odd desktop")
            << QRect(0, 0, 1279, 799) << QSize(465, 325) << QPoint(407, 237);
        QTest::newRow("a screen left of the first")
            << QRect(-1280, 0, 2560, 800) << QSize(467, 346) << QPoint(-233, 227);
        QTest::newRow("larger than the desktop") << screen << QSize(1397, 996) << QPoint(0, 0);
        QTest::newRow("wider only, on a desktop that starts lower")
            << QRect(0, 100, 1280, 800) << QSize(1300, 346) << QPoint(0, 327);
    }

    void centredByTheHalvesOfEachSize()
    {
        QFETCH(QRect, desktop);
        QFETCH(QSize, outer);
        QFETCH(QPoint, topLeft);
        QCOMPARE(tandrel::ui::Form::centredOn(desktop, outer), topLeft);
    }

    // A screen reader's "activate" on a link goes the mouse's way, so it opens the same address;
    // like the mouse, it cannot reach a link on a page that is not shown.
    void linksPressedByAScreenReader_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("addresses");
        const QString maker = QString::fromLatin1(tandrel::settings::kMakerSite);
        const QString partner = QString::fromLatin1(tandrel::settings::kPartnerSite);
        const QString query =
            QString::fromLatin1(tandrel::kProductWord) + QString::fromLatin1(tandrel::kVersionText);
        QTest::newRow("more tools")
            << "Label5" << 0 << QStringList { maker + u"/XiaZai/?cls=12&qq="_s + query };
        QTest::newRow("partner") << "Label6" << 2 << QStringList { partner + u"/?qq="_s + query };
        QTest::newRow("partner, page not shown") << "Label6" << 0 << QStringList {};
    }

    void linksPressedByAScreenReader()
    {
        QFETCH(QString, control);
        QFETCH(int, page);
        QFETCH(QStringList, addresses);
        pages()->setCurrentIndex(page);
        QWidget* const focused = QApplication::focusWidget();
        QAccessibleInterface* const link =
            QAccessible::queryAccessibleInterface(get<QLabel>(control.toLatin1()));
        QVERIFY(link && link->actionInterface());
        const QString press = QAccessibleActionInterface::pressAction();
        QVERIFY(link->actionInterface()->actionNames().contains(press));
        link->actionInterface()->doAction(press);
        QStringList seen;
        for (const Opened& o : opened)
            seen.append(o.address);
        QCOMPARE(seen, addresses);
        QCOMPARE(QApplication::focusWidget(), focused);
    }

    // What a screen reader may change: the key box, as the user may; not the version field, and
    // the hidden table not at all, since it is not there for one to find.
    void editingOverAccessibilityFollowsReadOnly()
    {
        auto* version = get<QLineEdit>("Edit_Softver");
        for (QLineEdit* field : { version, key() }) {
            QAccessibleInterface* const a = QAccessible::queryAccessibleInterface(field);
            QVERIFY(a && a->textInterface() && a->editableTextInterface());
            QCOMPARE(a->state().readOnly, field->isReadOnly());
            QCOMPARE(a->state().editable, !field->isReadOnly());
            field->setText(QStringLiteral("1.0"));
            a->editableTextInterface()->insertText(3, QStringLiteral(".9"));
            a->editableTextInterface()->deleteText(0, 1);
            a->editableTextInterface()->replaceText(0, 1, QStringLiteral("x"));
            a->setText(QAccessible::Value, a->text(QAccessible::Value) + u'!');
            QCOMPARE(field->text(), field == version ? u"1.0"_s : u"x0.9!"_s);
            a->textInterface()->setSelection(0, 1, 3);
            QCOMPARE(field->selectedText(), field->text().mid(1, 2));
            const QRect onScreen(field->mapToGlobal(QPoint(0, 0)), field->size());
            const QRect second = a->textInterface()->characterRect(1);
            QVERIFY(onScreen.contains(second.center()));
            QCOMPARE(
                a->textInterface()->offsetAtPoint(second.center() - QPoint(second.width() / 4, 0)),
                1);
        }

        auto* data = get<QPlainTextEdit>("Memo_Data");
        QAccessibleInterface* const hidden = QAccessible::queryAccessibleInterface(data);
        QVERIFY(hidden && !hidden->isValid());
        QVERIFY(!hidden->textInterface() && !hidden->editableTextInterface());
        QAccessibleInterface* const box =
            QAccessible::queryAccessibleInterface(get<QWidget>("GroupBox1"));
        QStringList children;
        for (int i = 0; i < box->childCount(); ++i)
            children << box->child(i)->object()->objectName();
        QCOMPARE(children,
            (QStringList { u"Label1"_s, u"Edit_SearchKey"_s, u"Button1"_s, u"Memo_show"_s }));
        QCOMPARE(box->indexOfChild(hidden), -1);
    }

    void labelsTakeNoFocus()
    {
        for (const char* name : { "Label5", "Label6" })
            QCOMPARE(get<QLabel>(name)->focusPolicy(), Qt::NoFocus);
    }

    void exitClosesTheWindowAndEndsTheProgram()
    {
        QTimer::singleShot(
            0, this, [this] { QTest::mouseClick(button("Button3"), Qt::LeftButton); });
        // Only guards against a hang: the click above should end the loop at once.
        QTimer::singleShot(10000, this, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!form->isVisible());
    }

    void errorText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ends in a letter") << "disk full"
                                          << "disk full.";
        QTest::newRow("ends in a full stop") << "disk full."
                                             << "disk full.";
        QTest::newRow("ends in a comma, below the stop") << "a,"
                                                         << "a,";
        QTest::newRow("ends in a slash, above the stop") << "a/"
                                                         << "a/.";
        QTest::newRow("ends in a digit") << "code 5"
                                         << "code 5.";
        QTest::newRow("ends in a blank") << "a "
                                         << "a ";
        QTest::newRow("ends in Chinese") << "出错了"
                                         << "出错了.";
        QTest::newRow("empty") << ""
                               << "";
    }

    void errorText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(tandrel::ui::errorText(message), shown);
    }

    void errorInAHandlerShowsACriticalBoxAndTheProgramGoesOn()
    {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        });
        // An event whose handler throws, as a failing event handler would.
        struct Throwing : QObject {
            bool event(QEvent*) override { throw std::runtime_error("boom"); }
        } thrower;
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &e);
        QCOMPARE(title, QString::fromLatin1(tandrel::kProductName));
        QCOMPARE(text, QStringLiteral("boom."));
        QCOMPARE(icon, QMessageBox::Critical);
        QVERIFY(form->isVisible());
        key()->setText(QStringLiteral("vc"));
        button("Button1")->click();
        QCOMPARE(results()->toPlainText(), kVcLine + u'\n');
    }

    // The box runs an event loop of its own, in which the failing control is painted again and
    // fails again; each of those errors must not open a box of its own. They are logged once
    // while the box is open, and once the box is closed, the next error opens a box again.
    void oneErrorBoxAtATimeForAControlFailingOnEveryPaint()
    {
        auto* control = new FailsToPaint(form.get());
        control->setGeometry(0, 0, 40, 20);
        control->show();
        QTest::failOnWarning(QRegularExpression(QStringLiteral("while the error box is open")));
        for (const char* failure : { "first failure", "failure after the box was closed" }) {
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(QStringLiteral("while the error box is open.*")
                    + QRegularExpression::escape(QString::fromLatin1(failure))));
            BoxAnswerer answerer;
            int boxesWhileOpen = 0;
            answerer.whileOpen = [&] {
                for (int i = 0; i < 5; ++i) {
                    form->update();
                    QCoreApplication::processEvents();
                }
                boxesWhileOpen = messageBoxesOnScreen();
                control->failure.clear();
            };
            control->failure = failure;
            control->repaint();
            QCOMPARE(answerer.shown, 1);
            QCOMPARE(boxesWhileOpen, 1);
        }
        QCOMPARE(messageBoxesOnScreen(), 0);
        key()->setText(QStringLiteral("vc"));
        button("Button1")->click();
        QCOMPARE(results()->toPlainText(), kVcLine + u'\n');
    }
};

int main(int argc, char** argv)
{
    tandrel::Application app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
