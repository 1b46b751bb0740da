// The window as a user drives it: keys, clicks and what the boxes show afterwards.

#include "Unit1.h"
#include "application.h"
#include "error_report.h"
#include "form_controls.h"
#include "memo_lines.h"
#include "picture.h"
#include "tandrel/data/calorie_table.h"
#include "tandrel/settings.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

const QString kNotice = QStringLiteral("对不起,没有查到您要的信息.");
const QString kVcLine = QStringLiteral("572/100 (大卡/克) VC饼干");

struct Opened {
    QWidget* owner;
    QString address;
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    QList<Opened> opened;

    template <class T> T* get(const char* name)
    {
        return tandrel::test::control<T>(form.get(), name);
    }
    QLineEdit* key() { return get<QLineEdit>("Edit_SearchKey"); }
    QPlainTextEdit* results() { return get<QPlainTextEdit>("Memo_show"); }
    QPlainTextEdit* notes() { return get<QPlainTextEdit>("Memo1"); }
    QTabWidget* pages() { return get<QTabWidget>("PageControl1"); }
    QPushButton* button(const char* name) { return get<QPushButton>(name); }

    void focus(QWidget* w)
    {
        w->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), w->focusProxy() ? w->focusProxy() : w);
    }

private Q_SLOTS:
    void init()
    {
        opened.clear();
        form = std::make_unique<TForm1>(
            [this](QWidget* owner, const QString& address) {
                opened.append({ owner, address });
            },
            nullptr);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The hidden table and the notes go in the event-loop turn after the first frame.
        QTRY_COMPARE(get<QPlainTextEdit>("Memo_Data")->document()->blockCount(), 1715);
    }

    void cleanup() { form.reset(); }

    void startsOnTheQueryPageWithTheFocusOnTheTabs()
    {
        QCOMPARE(pages()->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
        QCOMPARE(QApplication::focusWidget(), pages()->tabBar());
        QVERIFY(key()->text().isEmpty());
        QVERIFY(results()->toPlainText().isEmpty());
        QVERIFY(!button("Button1")->isDefault());
        QCOMPARE(form->windowTitle(), QStringLiteral("Tandrel"));
        QCOMPARE(form->size(), QSize(465, 325));
        const QPixmap banner = get<QLabel>("Image1")->pixmap();
        QCOMPARE(banner.deviceIndependentSize().toSize(), QSize(466, 73));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(get<QLineEdit>("Edit_Softver")->text(), QStringLiteral("1.0.20130320"));
        QVERIFY(get<QLineEdit>("Edit_Softver")->isReadOnly());
        const QStringList tabs = { pages()->tabText(0), pages()->tabText(1), pages()->tabText(2) };
        QCOMPARE(tabs, (QStringList { "查询", "相关常识", "关于" }));
    }

    void controlsUseTheWindowFont()
    {
        const QFontInfo window(form->font());
        QCOMPARE(window.pixelSize(), 12);
        for (auto* w : form->findChildren<QWidget*>()) {
            if (w->objectName() == "StatusBar1" || w->parentWidget()->objectName() == "StatusBar1")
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
        if (first == "click")
            QTest::mouseClick(go, Qt::LeftButton);
        else if (first == "press")
            go->click();
        else
            QTest::keyClick(key, Qt::Key_End);

        QCOMPARE(table->toPlainText(), tandrel::ui::toQString(tandrel::data::calorieTable()));
        QCOMPARE(tandrel::test::control<QPlainTextEdit>(&fresh, "Memo1")->toPlainText(),
            notes()->toPlainText());
        if (first == "key")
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
        QTest::newRow("banner") << 0 << 1.0 << banners + "banner.png";
        QTest::newRow("banner for screens scaled by 2") << 0 << 2.0 << banners + "banner@2x.png";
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

    void hostNameEndsTheStatusPanelAndTheAboutText()
    {
        const QString host = QString::fromLatin1(tandrel::settings::kMakerHost);
        auto* panel = get<QStatusBar>("StatusBar1")->findChild<QLabel*>();
        QVERIFY(panel);
        QCOMPARE(panel->text(), QStringLiteral("Quillmoor 值得关注 ") + host);
        // One panel across the whole bar, so all of its text shows.
        QVERIFY(panel->width() >= get<QStatusBar>("StatusBar1")->width() - 4);
        QCOMPARE(get<QLabel>("Label3")->text(), QStringLiteral("Tandrel Quillmoor ") + host);
    }

    void tabOrder_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("forward");
        QTest::newRow("query page")
            << 0
            << QStringList { "Edit_SearchKey", "Button1", "Memo_show", "Button2", "Button3",
                   "Edit_Softver", "Button4", "tabs" };
        QTest::newRow("reference page")
            << 1
            << QStringList { "Memo1", "Button2", "Button3", "Edit_Softver", "Button4", "tabs" };
        QTest::newRow("about page")
            << 2 << QStringList { "Button2", "Button3", "Edit_Softver", "Button4", "tabs" };
    }

    void tabOrder()
    {
        QFETCH(int, page);
        QFETCH(QStringList, forward);
        pages()->setCurrentIndex(page);
        focus(pages());
        auto name = [this] {
            QWidget* w = QApplication::focusWidget();
            return w == pages()->tabBar() ? QStringLiteral("tabs") : w->objectName();
        };
        QStringList seen;
        for (int i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << name();
        }
        QCOMPARE(seen, forward);
        QStringList backward;
        for (int i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            backward.prepend(name());
        }
        backward.append(backward.takeFirst());
        QCOMPARE(backward, forward);
    }

    void queryShowsTheResultLinesEachEndedByALineBreak_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("first");
        QTest::newRow("apple") << "苹果" << 17 << "336/100 (大卡/克) 苹果脯";
        QTest::newRow("every entry") << "大卡" << 858 << "612/100 (大卡/克) 油炸土豆片";
        QTest::newRow("lower case") << "vc" << 1 << kVcLine;
        QTest::newRow("nothing") << "苹果 " << 1 << kNotice;
        QTest::newRow("empty") << "" << 1 << kNotice;
    }

    void queryShowsTheResultLinesEachEndedByALineBreak()
    {
        QFETCH(QString, key);
        QFETCH(int, lines);
        QFETCH(QString, first);
        results()->setPlainText(QStringLiteral("typed by the user\nover two lines"));
        this->key()->setText(key);
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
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

    // Where Enter goes. "query" means Memo_show was replaced by the key's results.
    void enter_data()
    {
        QTest::addColumn<bool>("keyBoxFirst"); // the key box had the focus once before
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("query");
        QTest::addColumn<QString>("opened"); // the address a pressed link button opened

        const int none = Qt::NoModifier;
        QTest::newRow("on the tabs before the key box had the focus")
            << false << 0 << "tabs" << none << false << "";
        QTest::newRow("on the version field before")
            << false << 0 << "Edit_Softver" << none << false << "";
        QTest::newRow("in the key box") << true << 0 << "Edit_SearchKey" << none << true << "";
        QTest::newRow("keypad Enter in the key box")
            << true << 0 << "Edit_SearchKey" << int(Qt::KeypadModifier) << true << "";
        QTest::newRow("Shift+Enter in the key box")
            << true << 0 << "Edit_SearchKey" << int(Qt::ShiftModifier) << false << "";
        QTest::newRow("Ctrl+Enter in the key box")
            << true << 0 << "Edit_SearchKey" << int(Qt::ControlModifier) << false << "";
        QTest::newRow("on the tabs afterwards") << true << 0 << "tabs" << none << true << "";
        QTest::newRow("on the version field afterwards")
            << true << 0 << "Edit_Softver" << none << true << "";
        QTest::newRow("in the results box") << true << 0 << "Memo_show" << none << false << "";
        QTest::newRow("on the query button itself, before")
            << false << 0 << "Button1" << none << true << "";
        QTest::newRow("on the update button")
            << true << 0 << "Button2" << none << false
            << QString::fromLatin1(tandrel::settings::kMakerSite) + "/?qq=Pelvora1.0.20130320";
        QTest::newRow("on the shop button") << true << 0 << "Button4" << none << false
                                            << QString::fromLatin1(tandrel::settings::kShopLink);
        QTest::newRow("in the notes box") << true << 1 << "Memo1" << none << false << "";
        QTest::newRow("on the tabs of the notes page")
            << true << 1 << "tabs" << none << false << "";
        QTest::newRow("on the tabs of the about page")
            << true << 2 << "tabs" << none << false << "";
    }

    void enter()
    {
        QFETCH(bool, keyBoxFirst);
        QFETCH(int, page);
        QFETCH(QString, focusOn);
        QFETCH(int, modifiers);
        QFETCH(bool, query);
        QFETCH(QString, opened);

        key()->setText(QStringLiteral("vc"));
        const QString before = QStringLiteral("before");
        results()->setPlainText(before);
        if (keyBoxFirst)
            focus(key());
        QCOMPARE(button("Button1")->isDefault(), keyBoxFirst);
        pages()->setCurrentIndex(page);
        QWidget* target = focusOn == "tabs" ? pages()->tabBar() : get<QWidget>(focusOn.toLatin1());
        focus(target);
        auto* box = qobject_cast<QPlainTextEdit*>(target);
        const QString boxBefore = box ? box->toPlainText() : QString();

        QTest::keyClick(target, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));

        QCOMPARE(results()->toPlainText() == kVcLine + u'\n', query);
        if (box) {
            QCOMPARE(box->toPlainText().size(), boxBefore.size() + 1);
            QCOMPARE(box->toPlainText().count(u'\n'), boxBefore.count(u'\n') + 1);
        }
        QCOMPARE(this->opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(this->opened.first().address, opened);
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

    void linksOpenTheirAddresses_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("address");
        const QString maker = QString::fromLatin1(tandrel::settings::kMakerSite);
        const QString partner = QString::fromLatin1(tandrel::settings::kPartnerSite);
        const QString shop = QString::fromLatin1(tandrel::settings::kShopLink);
        const QString v = QStringLiteral("1.0.20130320");
        QTest::newRow("more tools")
            << "Label5" << v << maker + "/XiaZai/?cls=12&qq=Pelvora1.0.20130320";
        QTest::newRow("update") << "Button2" << v << maker + "/?qq=Pelvora1.0.20130320";
        QTest::newRow("partner") << "Label6" << v << partner + "/?qq=Pelvora1.0.20130320";
        QTest::newRow("shop") << "Button4" << v << shop;
        QTest::newRow("more tools, no version") << "Label5"
                                                << "" << maker + "/XiaZai/?cls=12&qq=Pelvora";
        QTest::newRow("update, no version") << "Button2"
                                            << "" << maker + "/?qq=Pelvora";
        QTest::newRow("partner, no version") << "Label6"
                                             << "" << partner + "/?qq=Pelvora";
        QTest::newRow("shop, no version") << "Button4"
                                          << "" << shop;
        QTest::newRow("update, version as typed")
            << "Button2"
            << " 2.0 &x=%41#é" << maker + "/?qq=Pelvora 2.0 &x=%41#é";
    }

    void linksOpenTheirAddresses()
    {
        QFETCH(QString, control);
        QFETCH(QString, version);
        QFETCH(QString, address);
        get<QLineEdit>("Edit_Softver")->setText(version);
        if (control == "Label6")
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

    void skinDrawsEveryControlButOneTagged99()
    {
        QVERIFY(!qApp->styleSheet().isEmpty());
        auto* plain = new QPushButton(QStringLiteral("按钮"), form.get());
        auto* tagged = new QPushButton(QStringLiteral("按钮"), form.get());
        tagged->setProperty("tag", 99);
        for (auto* b : { plain, tagged }) {
            b->setGeometry(0, 0, 75, 25);
            b->show();
        }
        QVERIFY(plain->property("skinned").toBool());
        QVERIFY(!tagged->property("skinned").toBool());
        QVERIFY(plain->grab().toImage() != tagged->grab().toImage());

        // Message boxes are created later and without a parent; their buttons are skinned too.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tandrel"), QStringLiteral("x"));
        box.show();
        const auto buttons = box.findChildren<QPushButton*>();
        QVERIFY(!buttons.isEmpty());
        for (auto* b : buttons)
            QVERIFY(b->property("skinned").toBool());
    }

    void opensInTheMiddleOfTheDesktop()
    {
        form->placeAtDesktopCentre();
        const QRect desktop = form->screen()->virtualGeometry();
        const QRect frame = form->frameGeometry();
        QCOMPARE(frame.left(), desktop.left() + desktop.width() / 2 - frame.width() / 2);
        QCOMPARE(frame.top(), desktop.top() + desktop.height() / 2 - frame.height() / 2);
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
        QTest::newRow("more tools")
            << "Label5" << 0 << QStringList { maker + "/XiaZai/?cls=12&qq=Pelvora1.0.20130320" };
        QTest::newRow("partner") << "Label6" << 2
                                 << QStringList { partner + "/?qq=Pelvora1.0.20130320" };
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
        QCOMPARE(title, QStringLiteral("Tandrel"));
        QCOMPARE(text, QStringLiteral("boom."));
        QCOMPARE(icon, QMessageBox::Critical);
        QVERIFY(form->isVisible());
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
