#include "skin_style.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>

namespace tandrel::ui {
namespace {

// The skin's colours, in one place.
namespace colour {
constexpr QRgb text = 0x1d2733;
constexpr QRgb disabledText = 0x98a2ad;
constexpr QRgb selection = 0x3b78c3;
constexpr QRgb selectedText = 0xffffff;
constexpr QRgb focusLine = 0x3b78c3;
constexpr QRgb page = 0xf7f9fb;

constexpr QRgb buttonTop = 0xfdfefe, buttonBottom = 0xe4e9ef, buttonLine = 0x9aa7b6;
constexpr QRgb hoverTop = 0xffffff, hoverBottom = 0xdde8f5, hoverLine = 0x6f94c0;
constexpr QRgb pressedTop = 0xd3dfee, pressedBottom = 0xe6edf6, pressedLine = 0x4f7cb3;
constexpr QRgb focusedButton = 0xeaf1fa;
constexpr QRgb disabledButton = 0xeef1f4, disabledLine = 0xc8cfd7;

constexpr QRgb boxLine = 0xa9b5c3;

constexpr QRgb scrollTrack = 0xf1f3f6, scrollEdge = 0xe0e5eb;
constexpr QRgb handle = 0xc5cdd7, hoveredHandle = 0xa7b3c1;

constexpr QRgb groupLine = 0xcdd5de;

constexpr QRgb paneLine = 0xb9c3cf;
constexpr QRgb tabText = 0x33404e, selectedTabText = 0x10181f, focusedTabText = 0x1f5fa8;
constexpr QRgb tabTop = 0xf6f8fa, tabBottom = 0xe2e7ed, hoveredTab = 0xeaf1fa;

constexpr QRgb statusBar = 0xe8ecf1, statusLine = 0xc3ccd6;
constexpr QRgb panelShade = 0xaab5c2, panelLight = 0xffffff;

constexpr QRgb menu = 0xffffff, menuLine = 0x9aa7b6;
} // namespace colour

// Sizes in device-independent pixels.
constexpr int kButtonPadding = 6;
constexpr int kButtonMinTextHeight = 18;
constexpr int kEditPadding = 2;
constexpr int kScrollBarExtent = 13;
// A message box's icon: the size of Windows' own message-box icons, and of the pictures every Qt
// carries. Asked for more, a Qt that also carries a large picture (6.8) scales that one down and
// the box grows around it, where an older one shows its 32-pixel picture.
constexpr int kMessageBoxIconSize = 32;
// A scroll bar's handle is drawn inside its place with a margin: two pixels at each end and on
// the outer side, three towards the edge line. It is drawn at least 20 long.
constexpr QMargins kVerticalHandleMargin(3, 2, 2, 2);
constexpr QMargins kHorizontalHandleMargin(2, 3, 2, 2);
constexpr int kHandleMin = 20 + 2 + 2;
constexpr QMargins kPanePadding(3, 2, 3, 3);
constexpr QMargins kTabPadding(12, 4, 12, 3);
constexpr int kTabGap = 1; // between neighbouring tabs
constexpr int kTabDrop = 2; // how much lower a tab that is not selected starts
constexpr QMargins kPanelPadding(4, 0, 4, 0); // beside the line, inside the frame the label reports

QBrush verticalGradient(QRgb top, QRgb bottom)
{
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(top));
    gradient.setColorAt(1, QColor(bottom));
    return gradient;
}

// A box as the skin draws one: a fill, and a one-pixel line around it (none when `line` is
// invalid) with its corners rounded by `radius`. An open bottom leaves out the bottom line and
// the lower corners, as on a tab.
void paintBox(QPainter* p, const QRect& r, const QBrush& fill, const QColor& line, qreal radius,
    bool openBottom = false)
{
    p->save();
    const bool lined = line.isValid();
    // A line is drawn on the pixels just inside the box, so its path runs through their middle.
    const qreal in = lined ? 0.5 : 0.0;
    const QRectF box = QRectF(r).adjusted(in, in, -in, openBottom ? 0 : -in);
    const qreal round = radius > 0 ? radius - in : 0;
    QPainterPath path;
    if (openBottom) {
        path.moveTo(box.bottomLeft());
        path.lineTo(box.left(), box.top() + round);
        path.arcTo(QRectF(box.left(), box.top(), 2 * round, 2 * round), 180, -90);
        path.lineTo(box.right() - round, box.top());
        path.arcTo(QRectF(box.right() - 2 * round, box.top(), 2 * round, 2 * round), 90, -90);
        path.lineTo(box.bottomRight());
    } else {
        path.addRoundedRect(box, round, round);
    }
    if (round <= 0) {
        if (fill.style() != Qt::NoBrush)
            p->fillRect(r, fill);
        if (lined) {
            // Each side a one-pixel strip, antialiased so that it covers exactly its share of
            // the screen's pixels at any scale.
            const QRectF f(r);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(line);
            if (!openBottom)
                p->drawRect(QRectF(f.left(), f.bottom() - 1, f.width(), 1));
            p->drawRect(QRectF(f.right() - 1, f.top(), 1, f.height()));
            p->drawRect(QRectF(f.left(), f.top(), 1, f.height()));
            p->drawRect(QRectF(f.left(), f.top(), f.width(), 1));
        }
        p->restore();
        return;
    }
    p->setRenderHint(QPainter::Antialiasing);
    if (fill.style() != Qt::NoBrush)
        p->fillPath(path, fill);
    if (lined) {
        p->setPen(QPen(line, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p->setBrush(Qt::NoBrush);
        p->drawPath(path);
    }
    p->restore();
}

bool isDefault(const QStyleOption* option)
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    return button && (button->features & QStyleOptionButton::DefaultButton);
}

// A push button's look. Where two states meet, the later in this order wins: disabled over
// focus over default over pressed over hover.
void paintButton(QPainter* p, const QStyleOption* option)
{
    const QStyle::State s = option->state;
    QBrush fill = verticalGradient(colour::buttonTop, colour::buttonBottom);
    QRgb line = colour::buttonLine;
    if (s & QStyle::State_MouseOver) {
        fill = verticalGradient(colour::hoverTop, colour::hoverBottom);
        line = colour::hoverLine;
    }
    if (s & QStyle::State_Sunken) {
        fill = verticalGradient(colour::pressedTop, colour::pressedBottom);
        line = colour::pressedLine;
    }
    if (isDefault(option))
        line = colour::focusLine;
    if (s & QStyle::State_HasFocus) {
        fill = QColor(colour::focusedButton);
        line = colour::focusLine;
    }
    if (!(s & QStyle::State_Enabled)) {
        fill = QColor(colour::disabledButton);
        line = colour::disabledLine;
    }
    paintBox(p, option->rect, fill, QColor(line), 3);
}

QRect buttonContents(const QRect& r)
{
    return r.adjusted(1 + kButtonPadding, 1, -1 - kButtonPadding, -1);
}

void paintEditBox(QPainter* p, const QStyleOption* option)
{
    const bool focused = option->state & QStyle::State_HasFocus;
    paintBox(p, option->rect, QColor(Qt::white),
        QColor(focused ? colour::focusLine : colour::boxLine), 2);
}

bool isScrollArea(const QWidget* widget)
{
    return qobject_cast<const QAbstractScrollArea*>(widget);
}

bool isStatusPanel(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget)
        && qobject_cast<const QStatusBar*>(widget->parentWidget());
}

// The box of a tab within its place on the strip: a tab that is not selected starts lower, and
// the selected one reaches one pixel down into the pane, over the pane's top line.
QRect tabBox(const QStyleOptionTab* tab)
{
    const bool selected = tab->state & QStyle::State_Selected;
    return tab->rect.adjusted(0, selected ? 0 : kTabDrop, -kTabGap, selected ? 1 : 0);
}

QRect tabCaption(const QStyleOptionTab* tab)
{
    const QRect box = tabBox(tab);
    // The line runs along the top and the sides only.
    return box.adjusted(1, 1, -1, 0) - kTabPadding;
}

// Where a scroll bar's handle may run: all of the bar but its one-pixel edge line (there are
// no arrow buttons).
QRect scrollGroove(const QStyleOptionSlider* bar)
{
    return bar->orientation == Qt::Vertical ? bar->rect.adjusted(1, 0, 0, 0)
                                            : bar->rect.adjusted(0, 1, 0, 0);
}

QRect scrollHandle(const QStyleOptionSlider* bar)
{
    const QRect groove = scrollGroove(bar);
    const bool vertical = bar->orientation == Qt::Vertical;
    const int room = vertical ? groove.height() : groove.width();
    const int range = bar->maximum - bar->minimum;
    int length =
        range > 0 ? int(qint64(bar->pageStep) * room / (qint64(range) + bar->pageStep)) : room;
    length = qBound(qMin(kHandleMin, room), length, room);
    const int start = QStyle::sliderPositionFromValue(
        bar->minimum, bar->maximum, bar->sliderPosition, room - length, bar->upsideDown);
    return vertical ? QRect(groove.x(), groove.y() + start, groove.width(), length)
                    : QRect(groove.x() + start, groove.y(), length, groove.height());
}

} // namespace

SkinStyle::SkinStyle(QStyle* platform, const QPalette& platformPalette, int disableTag)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_platform(platform)
    , m_disableTag(disableTag)
{
    m_platform->setParent(this);
    // Every colour set, so that a control given this palette takes none from its window.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            if (r != QPalette::NoRole)
                m_platformPalette.setBrush(g, r, platformPalette.brush(g, r));
        }
    }
}

SkinStyle::~SkinStyle() = default;

QPalette SkinStyle::skinPalette()
{
    // A light, neutral palette with the skin's text and selection colours; the same roles
    // Fusion fills, so that everything Fusion draws for the skin matches it.
    struct Role {
        QPalette::ColorRole role;
        QRgb active, disabled;
    };
    static constexpr Role roles[] = {
        { QPalette::WindowText, 0x000000, 0xbebebe },
        { QPalette::Button, 0xefefef, 0xefefef },
        { QPalette::Light, 0xffffff, 0xffffff },
        { QPalette::Midlight, 0xcacaca, 0xcacaca },
        { QPalette::Dark, 0x9f9f9f, 0xbebebe },
        { QPalette::Mid, 0xb8b8b8, 0xb8b8b8 },
        { QPalette::Text, colour::text, colour::disabledText },
        { QPalette::BrightText, 0xffffff, 0xffffff },
        { QPalette::ButtonText, colour::text, colour::disabledText },
        { QPalette::Base, 0xffffff, 0xefefef },
        { QPalette::Window, 0xefefef, 0xefefef },
        { QPalette::Shadow, 0x767676, 0xb1b1b1 },
        { QPalette::Highlight, colour::selection, colour::selection },
        { QPalette::HighlightedText, colour::selectedText, colour::selectedText },
        { QPalette::Link, 0x0000ff, 0x0000ff },
        { QPalette::LinkVisited, 0xff00ff, 0xff00ff },
        { QPalette::AlternateBase, 0xf7f7f7, 0xf7f7f7 },
        { QPalette::ToolTipBase, 0xffffdc, 0xffffdc },
        { QPalette::ToolTipText, 0x000000, 0x000000 },
    };
    QPalette palette;
    for (const Role& r : roles) {
        palette.setColor(QPalette::Active, r.role, QColor(r.active));
        palette.setColor(QPalette::Inactive, r.role, QColor(r.active));
        palette.setColor(QPalette::Disabled, r.role, QColor(r.disabled));
    }
    const QColor placeholder(0, 0, 0, 128);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    return palette;
}

QPalette SkinStyle::standardPalette() const { return skinPalette(); }

void SkinStyle::polish(QPalette& palette) { palette = skinPalette(); }

QStyle* SkinStyle::platformFor(const QWidget* widget) const
{
    static const char kTag[] = "tag";
    if (widget && widget->property(kTag).toInt() == m_disableTag)
        return m_platform;
    return nullptr;
}

void SkinStyle::polish(QWidget* widget)
{
    if (QStyle* platform = platformFor(widget)) {
        widget->setPalette(m_platformPalette);
        platform->polish(widget);
        return;
    }
    QProxyStyle::polish(widget);
    // A tab under the pointer lights up.
    if (qobject_cast<QTabBar*>(widget))
        widget->setAttribute(Qt::WA_Hover);
    if (isStatusPanel(widget)) {
        // A sunken panel of one pixel, drawn below; as a framed label it also sets its text in
        // by half a letter.
        auto* label = static_cast<QLabel*>(widget);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        label->setContentsMargins(kPanelPadding);
    }
}

void SkinStyle::unpolish(QWidget* widget)
{
    if (QStyle* platform = platformFor(widget)) {
        platform->unpolish(widget);
        widget->setPalette(QPalette());
        return;
    }
    if (qobject_cast<QTabBar*>(widget))
        widget->setAttribute(Qt::WA_Hover, false);
    if (isStatusPanel(widget)) {
        auto* label = static_cast<QLabel*>(widget);
        label->setFrameStyle(QFrame::NoFrame);
        label->setContentsMargins(QMargins());
    }
    QProxyStyle::unpolish(widget);
}

void SkinStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* p, const QWidget* widget) const
{
    if (QStyle* platform = platformFor(widget))
        return platform->drawPrimitive(element, option, p, widget);
    switch (element) {
    case PE_PanelButtonCommand:
        paintButton(p, option);
        return;
    case PE_PanelLineEdit:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            // A line edit without a frame is only its text, on whatever lies below.
            if (frame->lineWidth > 0)
                paintEditBox(p, option);
        }
        return;
    case PE_FrameLineEdit:
        return;
    case PE_FrameTabWidget:
        paintBox(p, option->rect, QColor(colour::page), QColor(colour::paneLine), 0);
        return;
    case PE_FrameTabBarBase:
        return;
    case PE_PanelStatusBar:
        p->fillRect(option->rect, QColor(colour::statusBar));
        p->fillRect(QRect(option->rect.topLeft(), QSize(option->rect.width(), 1)),
            QColor(colour::statusLine));
        return;
    case PE_FrameStatusBarItem:
        // The panel draws its own frame.
        return;
    case PE_PanelMenu:
    case PE_FrameMenu:
        paintBox(p, option->rect, QColor(colour::menu), QColor(colour::menuLine), 0);
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, p, widget);
}

void SkinStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* p, const QWidget* widget) const
{
    if (QStyle* platform = platformFor(widget))
        return platform->drawControl(element, option, p, widget);
    switch (element) {
    case CE_PushButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            proxy()->drawControl(CE_PushButtonBevel, button, p, widget);
            QStyleOptionButton label = *button;
            label.rect = proxy()->subElementRect(SE_PushButtonContents, button, widget);
            proxy()->drawControl(CE_PushButtonLabel, &label, p, widget);
            if (button->state & State_HasFocus) {
                QStyleOptionFocusRect focus;
                focus.QStyleOption::operator=(*button);
                focus.rect = proxy()->subElementRect(SE_PushButtonFocusRect, button, widget);
                proxy()->drawPrimitive(PE_FrameFocusRect, &focus, p, widget);
            }
        }
        return;
    case CE_PushButtonBevel:
        paintButton(p, option);
        return;
    case CE_ShapedFrame:
        if (isScrollArea(widget)) {
            paintEditBox(p, option);
            return;
        }
        if (isStatusPanel(widget)) {
            // Around the whole panel: the frame the label reports lies inside its padding.
            const QRectF r(widget->rect());
            const QColor shade(colour::panelShade), light(colour::panelLight);
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), light);
            p->fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), light);
            p->fillRect(QRectF(r.left(), r.top(), 1, r.height()), shade);
            p->fillRect(QRectF(r.left(), r.top(), r.width(), 1), shade);
            p->restore();
            return;
        }
        break;
    case CE_TabBarTabShape:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            QBrush fill = verticalGradient(colour::tabTop, colour::tabBottom);
            if (tab->state & State_Selected)
                fill = QColor(colour::page);
            else if (tab->state & State_MouseOver)
                fill = QColor(colour::hoveredTab);
            paintBox(p, tabBox(tab), fill, QColor(colour::paneLine), 3, true);
        }
        return;
    case CE_TabBarTabLabel:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            QRgb text = colour::tabText;
            if (tab->state & State_Selected)
                text = colour::selectedTabText;
            if (tab->state & State_HasFocus)
                text = colour::focusedTabText;
            const QRect caption = tabCaption(tab);
            p->save();
            p->setPen(QColor(text));
            p->setFont(widget ? widget->font() : p->font());
            const int flags = Qt::AlignCenter | Qt::TextShowMnemonic
                | (proxy()->styleHint(SH_UnderlineShortcut, option, widget) ? 0
                                                                            : Qt::TextHideMnemonic);
            QRect drawn;
            p->drawText(caption, flags, tab->text, &drawn);
            p->restore();
            if (tab->state & State_HasFocus) {
                // Around the caption itself, with a little room on every side.
                QStyleOptionFocusRect focus;
                focus.QStyleOption::operator=(*tab);
                focus.rect = drawn.adjusted(-3, -1, 3, 1);
                proxy()->drawPrimitive(PE_FrameFocusRect, &focus, p, widget);
            }
        }
        return;
    case CE_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            if ((item->state & State_Selected) && (item->state & State_Enabled)
                && item->menuItemType != QStyleOptionMenuItem::Separator) {
                // Fusion lays the entry out; the skin's selection goes underneath, and the
                // entry's text is drawn in the selection's text colour.
                p->fillRect(item->rect, item->palette.highlight());
                QStyleOptionMenuItem plain = *item;
                plain.state &= ~State_Selected;
                for (auto role : { QPalette::Text, QPalette::WindowText, QPalette::ButtonText })
                    plain.palette.setBrush(role, item->palette.highlightedText());
                QProxyStyle::drawControl(element, &plain, p, widget);
                return;
            }
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, p, widget);
}

void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
    QPainter* p, const QWidget* widget) const
{
    if (QStyle* platform = platformFor(widget))
        return platform->drawComplexControl(control, option, p, widget);
    switch (control) {
    case CC_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const QRect r = bar->rect;
            p->fillRect(r, QColor(colour::scrollTrack));
            const bool vertical = bar->orientation == Qt::Vertical;
            p->fillRect(vertical ? QRect(r.left(), r.top(), 1, r.height())
                                 : QRect(r.left(), r.top(), r.width(), 1),
                QColor(colour::scrollEdge));
            if (bar->maximum > bar->minimum || bar->pageStep > 0) {
                const bool hovered =
                    (bar->state & State_MouseOver) && (bar->activeSubControls & SC_ScrollBarSlider);
                const QMargins inset = vertical ? kVerticalHandleMargin : kHorizontalHandleMargin;
                paintBox(p, scrollHandle(bar) - inset,
                    QColor(hovered ? colour::hoveredHandle : colour::handle), QColor(), 3);
            }
        }
        return;
    case CC_GroupBox:
        if (const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option)) {
            paintBox(p, group->rect, QColor(colour::page), QColor(colour::groupLine), 3);
            if (!group->text.isEmpty()) {
                proxy()->drawItemText(p,
                    QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, group->palette,
                    group->state & State_Enabled, group->text, QPalette::WindowText);
            }
        }
        return;
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, p, widget);
}

QRect SkinStyle::subElementRect(
    SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (QStyle* platform = platformFor(widget))
        return platform->subElementRect(element, option, widget);
    switch (element) {
    case SE_PushButtonContents:
    case SE_PushButtonFocusRect:
        return buttonContents(option->rect);
    case SE_LineEditContents:
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            if (frame->lineWidth > 0)
                return option->rect.adjusted(1 + kEditPadding, 1, -1 - kEditPadding, -1);
            return option->rect;
        }
        break;
    case SE_TabWidgetTabPane:
    case SE_TabWidgetTabContents:
        if (const auto* pages = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option)) {
            // The pane starts under the tabs, on the strip's last pixel row, so that the
            // selected tab opens into it.
            const int top = qMax(0, pages->tabBarSize.height() - 1);
            const QRect pane = option->rect.adjusted(0, top, 0, 0);
            if (element == SE_TabWidgetTabPane)
                return pane;
            return pane.adjusted(1, 1, -1, -1) - kPanePadding;
        }
        break;
    default:
        break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect SkinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
    SubControl sub, const QWidget* widget) const
{
    if (QStyle* platform = platformFor(widget))
        return platform->subControlRect(control, option, sub, widget);
    switch (control) {
    case CC_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const QRect groove = scrollGroove(bar);
            const QRect handle = scrollHandle(bar);
            const bool vertical = bar->orientation == Qt::Vertical;
            switch (sub) {
            case SC_ScrollBarGroove:
                return groove;
            case SC_ScrollBarSlider:
                return handle;
            case SC_ScrollBarSubPage:
                return vertical
                    ? QRect(groove.topLeft(), QPoint(groove.right(), handle.top() - 1))
                    : QRect(groove.topLeft(), QPoint(handle.left() - 1, groove.bottom()));
            case SC_ScrollBarAddPage:
                return vertical
                    ? QRect(QPoint(groove.left(), handle.bottom() + 1), groove.bottomRight())
                    : QRect(QPoint(handle.right() + 1, groove.top()), groove.bottomRight());
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine:
            case SC_ScrollBarFirst:
            case SC_ScrollBarLast:
                return {};
            default:
                break;
            }
        }
        break;
    case CC_GroupBox:
        if (option->subControls & SC_GroupBoxLabel)
            break;
        switch (sub) {
        case SC_GroupBoxFrame:
            return option->rect;
        case SC_GroupBoxContents:
            return option->rect.adjusted(1, 1, -1, -1);
        default:
            break;
        }
        break;
    default:
        break;
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QStyle::SubControl SkinStyle::hitTestComplexControl(ComplexControl control,
    const QStyleOptionComplex* option, const QPoint& pos, const QWidget* widget) const
{
    if (QStyle* platform = platformFor(widget))
        return platform->hitTestComplexControl(control, option, pos, widget);
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

QSize SkinStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    if (QStyle* platform = platformFor(widget))
        return platform->sizeFromContents(type, option, size, widget);
    switch (type) {
    case CT_PushButton:
        return QSize(
            size.width() + 2 * (1 + kButtonPadding), qMax(size.height(), kButtonMinTextHeight) + 2);
    case CT_TabBarTab:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            const bool selected = tab->state & State_Selected;
            const QMargins around = QMargins(1, 1, 1, selected ? -1 : 0) + kTabPadding;
            return size
                + QSize(around.left() + around.right() + kTabGap,
                    around.top() + around.bottom() + (selected ? 0 : kTabDrop));
        }
        break;
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int SkinStyle::pixelMetric(
    PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (QStyle* platform = platformFor(widget))
        return platform->pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_DefaultFrameWidth:
        if (isScrollArea(widget) || qobject_cast<const QLineEdit*>(widget))
            return 1;
        break;
    case PM_ScrollBarExtent:
        return kScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return kHandleMin;
    case PM_MessageBoxIconSize:
        return kMessageBoxIconSize;
    case PM_TabBarTabHSpace:
    case PM_TabBarTabVSpace:
    case PM_TabBarTabShiftHorizontal:
    case PM_TabBarTabShiftVertical:
    case PM_TabBarTabOverlap:
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
    case PM_ButtonDefaultIndicator:
        return 0;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int SkinStyle::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const
{
    if (QStyle* platform = platformFor(widget))
        return platform->styleHint(hint, option, widget, data);
    return QProxyStyle::styleHint(hint, option, widget, data);
}

} // namespace tandrel::ui
