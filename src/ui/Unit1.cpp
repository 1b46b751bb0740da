#include "Unit1.h"

#include "after_first_frame.h"
#include "error_report.h"
#include "field_accessibility.h"
#include "link_label_accessibility.h"
#include "memo_lines.h"
#include "page_control.h"
#include "picture.h"
#include "skin.h"
#include "tandrel/build_info.h"
#include "tandrel/data/calorie_table.h"
#include "tandrel/data/no_match_notice.h"
#include "tandrel/data/reference_notes.h"
#include "tandrel/lookup/search.h"
#include "tandrel/platform/frame_extents.h"
#include "tandrel/platform/high_contrast.h"
#include "tandrel/platform/shell_open.h"
#include "text_boxes.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextDocument>
#include <QWindow>
#include <utility>

using namespace tandrel;

namespace {

constexpr QSize kClientSize(465, 325);

QPixmap windowIconPicture(int size)
{
    return ui::builtInPicture(QStringLiteral(":/tandrel/pictures/tandrel-%1.pam").arg(size));
}

} // namespace

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent)
    : TForm1(&platform::openInShell, parent)
{
}

TForm1::TForm1(Opener opener, QWidget* parent)
    : Form(parent)
    , m_open(std::move(opener))
{
    // First, so that every control is polished once, in the skin.
    SkinData1 = new ui::SkinData(this);
    setWindowFont();
    setFrame();
    // The window manager answers while the controls are built.
    platform::requestFrameExtents(this);
    ui::installLinkLabelAccessibility();
    ui::installFieldAccessibility();
    setupUi(this);
    fillContent();
    setLook();
    connectHandlers();
    setTextRules();
    setTabOrder();
    ui::installPageFocusRules(PageControl1);
    // The tab strip is first in the tab order and takes the focus when the window is shown.
    PageControl1->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1() = default;

void TForm1::fillContent()
{
    // Both boxes are hidden at first: filled after the first frame, or by a query before it.
    auto* fill = new ui::AfterFirstFrame(this, [this] {
        QIcon icon = windowIcon();
        icon.addPixmap(windowIconPicture(256));
        setWindowIcon(icon);
        // Straight into the document: the box's own setPlainText would also lay out the last
        // line, for a caret no one sees, and load its glyphs.
        Memo_Data->document()->setPlainText(ui::toQString(data::calorieTable()));
        QStringList notes;
        for (const auto line : data::referenceNotes())
            notes.append(ui::toQString(line));
        Memo1->setPlainText(notes.join(u'\n'));
    });
    connect(Button1, &QPushButton::clicked, fill, &ui::AfterFirstFrame::run);

    Edit_Softver->setText(QString::fromLatin1(kVersionText));

    const QString maker = QString::fromUtf8(settings::kMakerName);
    const QString host = QString::fromLatin1(settings::kMakerHost);
    Label3->setText(QString::fromLatin1(kProductName) + u' ' + maker + u' ' + host);
    Label6->setText(QString::fromUtf8(settings::kPartnerName));
    // The status bar keeps the system's own font, not the window's.
    StatusBar1->setFont(QApplication::font(StatusBar1));
    StatusPanel = new QLabel(maker + QStringLiteral(" 值得关注 ") + host, StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar1->addWidget(StatusPanel, 1);
}

void TForm1::setWindowFont()
{
    // Before the controls exist, so that each inherits it as it is created.
    // 宋体 at 12 pixels where it exists; elsewhere the Song/Ming and sans CJK faces that fill in.
    QFont font;
    font.setFamilies({ QStringLiteral("宋体"), QStringLiteral("SimSun"),
        QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
        QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC") });
    font.setPixelSize(12);
    setFont(font);
}

void TForm1::setFrame()
{
    setWindowTitle(QString::fromLatin1(kProductName));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Qt's own title bar on Wayland maximises, and Qt 6.4 keeps the fixed size through the
    // compositor's maximised configure, which Weston ends the program for. The window is told
    // only once the configure has been applied, too late, but the request itself goes out in
    // the window state's change: the size is freed there, so that the maximised configure is
    // obeyed, taken straight back (changeEvent), and fixed again once the window has its own
    // size back (resizeEvent).
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        winId();
        connect(windowHandle(), &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (state == Qt::WindowMaximized || state == Qt::WindowFullScreen)
                setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        });
    }
#endif
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    if (size() == kClientSize && maximumSize() != kClientSize
        && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        setFixedSize(kClientSize);
    Form::resizeEvent(event);
}

void TForm1::setLook()
{
    // The window goes out with the icons a title bar or a task bar draws. The largest, a quarter
    // of a megabyte of pixels that only a large task switcher shows, follows the first frame
    // (see fillContent), so that its trip to the window system does not hold the frame back.
    QIcon icon;
    for (int size : { 16, 32, 48 })
        icon.addPixmap(windowIconPicture(size));
    setWindowIcon(icon);

    // A screen scaled by 2 gets the banner drawn for that.
    Image1->setPixmap(devicePixelRatioF() > 1.0
            ? ui::builtInPicture(QStringLiteral(":/tandrel/pictures/banner@2x.pam"), 2.0)
            : ui::builtInPicture(QStringLiteral(":/tandrel/pictures/banner.pam")));
    // Named for the words it shows large, the tool's name: the one place in the window that says
    // what the window is, so it is content, not decoration.
    Image1->setAccessibleName(QString::fromLatin1(kProductName) + QStringLiteral("工具"));
    // Named for their direction, as Windows names its own: a reader says "scroll bar" itself.
    for (QPlainTextEdit* box : { Memo_show, Memo1 })
        box->verticalScrollBar()->setAccessibleName(QStringLiteral("垂直"));

    colourLinks();
    connect(SkinData1, &ui::SkinData::lookChanged, this, [this] { colourLinks(); });

    // Labels size themselves to their text, whatever face the fallback chose.
    for (QLabel* label : { Label1, Label2, Label5, Label3, Label4, Label6 })
        label->adjustSize();
}

void TForm1::colourLinks()
{
    // In the skin the links are magenta and blue, on the skin's light grey. With the skin aside
    // for high contrast, the window's background is the user's scheme's, black or white or
    // another, where those two may not be readable: the links take the colour the scheme gives
    // links, or where the system names none, the platform palette's.
    QColor more = Qt::magenta;
    QColor partner = Qt::blue;
    if (!SkinData1->isActive()) {
        more = partner = platform::highContrastLinkColour().value_or(
            QApplication::palette().color(QPalette::Link));
    }
    for (auto [label, colour] : { std::pair { Label5, more }, std::pair { Label6, partner } }) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    }
}

void TForm1::setTabOrder()
{
    // Set here rather than in the form file: the tab strip sits inside the page control that
    // holds the pages' controls, and Designer's tab stops on the page control close the chain
    // into a loop of its own. Controls of a hidden page drop out of the walk by themselves.
    QWidget* const order[] = { PageControl1->focusProxy(), Edit_SearchKey, Button1, Memo_show,
        Memo1, Button2, Button3, Edit_Softver, Button4 };
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::setTextRules()
{
    ui::keepToOneLine(Edit_SearchKey);
    for (QPlainTextEdit* box : { Memo_show, Memo1 })
        ui::makeShiftEnterANewLine(box);
    // A query leaves the results box unmodified (MemoLines), so the first change of the user's
    // marks it modified, and undoing every one of them marks it unmodified again.
    connect(Memo_show->document(), &QTextDocument::modificationChanged, this,
        [this](bool edited) { describeResults(edited); });
}

void TForm1::connectHandlers()
{
    auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        connect(
            sender, signal, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    on(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    on(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    on(Button3, &QPushButton::clicked, &TForm1::Button3Click);
    on(Button4, &QPushButton::clicked, &TForm1::Button4Click);
    // Labels have no click signal, and the key box no double-click or enter signal.
    for (QObject* watched : { static_cast<QObject*>(Label5), static_cast<QObject*>(Label6),
             static_cast<QObject*>(Edit_SearchKey) })
        watched->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit_SearchKey) {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Coming back to the window is not entering the box.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                ui::guarded([this] { Edit_SearchKeyEnter(); });
        } else if (event->type() == QEvent::MouseButtonDblClick
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ui::guarded([this] { Edit_SearchKeyDblClick(); });
            return true;
        }
    } else if (watched == Label5 || watched == Label6) {
        if (linkMouse(watched, event))
            return true;
    }
    return Form::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event)
{
    // Qt's own title bar on Wayland maximises, from its button or a double-click, whatever the
    // flags say, and Qt 6.8 then gives up the fixed size: the window goes straight back. Queued,
    // as Qt takes the compositor's state in only after telling the window of it.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)
        && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (windowState() & Qt::WindowMaximized)
                    setWindowState(windowState() & ~Qt::WindowMaximized);
            },
            Qt::QueuedConnection);
    Form::changeEvent(event);
}

bool TForm1::linkMouse(QObject* link, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseButtonRelease)
        return false;
    // Cast only once the type is known: a label sees many other kinds of event.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (type == QEvent::MouseButtonRelease) {
        const bool clicked = m_linkPressed == link
            && static_cast<QWidget*>(link)->rect().contains(mouse->position().toPoint());
        m_linkPressed = nullptr;
        if (clicked)
            ui::guarded([this, link] { link == Label5 ? Label5Click() : Label6Click(); });
        return clicked;
    }
    // The second press of a double-click is no click; Qt, like Windows, makes a third press a
    // plain press again.
    m_linkPressed = type == QEvent::MouseButtonPress ? link : nullptr;
    return type == QEvent::MouseButtonDblClick;
}

void TForm1::Button1Click()
{
    ui::MemoLines results(Memo_show);
    std::size_t count = 0;
    {
        // The box's changes while the query fills it are not the user's.
        const QScopedValueRollback filling(m_fillingResults, true);
        results.clear();
        const QString table = ui::MemoLines(Memo_Data).text();
        const QString key = Edit_SearchKey->text();
        const auto found = lookup::search(ui::view(table), ui::view(key));
        if (found.empty())
            results.append({ &data::kNoMatchNotice, 1 });
        else
            results.append(found);
        count = found.size();
    }
    m_outcome =
        count == 0 ? ui::toQString(data::kNoMatchNotice) : QStringLiteral("%1 条结果").arg(count);
    tellScreenReaders();
}

void TForm1::tellScreenReaders()
{
    // The caret stays after the last line, where a screen reader reaching the box reads an
    // empty line: the outcome goes into the box's description, which it reads on arrival, and,
    // where Qt can say it at once, into an announcement. Neither shows in the window.
    Memo_show->setAccessibleDescription(m_outcome);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(Memo_show, m_outcome);
    QAccessible::updateAccessibility(&announcement);
#endif
}

void TForm1::describeResults(bool editedSince)
{
    // Once the user has changed the lines, a count of them may no longer hold, and the box's
    // text speaks for itself: no description until it holds the query's lines again.
    if (!m_fillingResults)
        Memo_show->setAccessibleDescription(editedSince ? QString() : m_outcome);
}

void TForm1::Edit_SearchKeyDblClick() { Edit_SearchKey->clear(); }

void TForm1::Edit_SearchKeyEnter() { setDefaultButton(Button1); }

void TForm1::Button3Click() { close(); }

void TForm1::openVersioned(const char* site, const char* path)
{
    // The version text goes on exactly as the field holds it at this moment.
    m_open(this,
        QString::fromLatin1(site) + QString::fromLatin1(path) + QString::fromLatin1(kProductWord)
            + Edit_Softver->text());
}

void TForm1::Label5Click() { openVersioned(settings::kMakerSite, "/XiaZai/?cls=12&qq="); }

void TForm1::Button2Click() { openVersioned(settings::kMakerSite, "/?qq="); }

void TForm1::Label6Click() { openVersioned(settings::kPartnerSite, "/?qq="); }

void TForm1::Button4Click() { m_open(this, QString::fromLatin1(settings::kShopLink)); }
