#include "field_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>

namespace tandrel::ui {
namespace {

bool isHiddenFromAccessibility(const QObject* object)
{
    for (const QObject* o = object; o; o = o->parent()) {
        if (o->property(kAccessibleHiddenProperty).toBool())
            return true;
    }
    return false;
}

// A line edit with Qt's usual text interfaces, except that editing goes through only while the
// user could edit too. Chosen for every line edit and deciding at each call, since Qt keeps the
// first interface it builds for a control, possibly before the form file made it read-only.
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (edit()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        s.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? shown() : QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t != QAccessible::Value)
            QAccessibleWidget::setText(t, text);
        else if (userCanEdit())
            edit()->setText(text);
    }

    // Editing: refused while the user could not type there either.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        const QString old = edit()->text();
        if (!userCanEdit() || start < 0 || end < start || end > old.size())
            return;
        edit()->setText(QString(old).replace(start, end - start, text));
    }

    // Reading, selecting and the caret.
    int characterCount() const override { return static_cast<int>(shown().size()); }

    QString text(int start, int end) const override
    {
        return start > end ? QString() : shown().mid(start, end - start);
    }

    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !edit()->hasSelectedText())
            return;
        *start = edit()->selectionStart();
        *end = *start + edit()->selectionLength();
    }

    void addSelection(int start, int end) override { setSelection(0, start, end); }

    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }

    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }

    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }

    void scrollToSubstring(int start, int end) override
    {
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }

    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

    // Geometry, in screen coordinates. The caret shows how far the text is scrolled.
    QRect characterRect(int offset) const override
    {
        const QString s = shown();
        if (offset < 0 || offset >= s.size())
            return {};
        const QFontMetrics metrics(edit()->font());
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int origin =
            caret.center().x() - metrics.horizontalAdvance(s.left(edit()->cursorPosition()));
        const QRect r(origin + metrics.horizontalAdvance(s.left(offset)), caret.top(),
            metrics.horizontalAdvance(s.mid(offset, 1)), caret.height());
        return r.translated(edit()->mapToGlobal(QPoint(0, 0)));
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    bool userCanEdit() const { return !edit()->isReadOnly() && edit()->isEnabled(); }
    // What the field shows, so a password field never hands out its text.
    QString shown() const { return edit()->displayText(); }
};

// A caption-less frame that lists its controls, minus those hidden from accessibility. A group
// box with a caption or a check box keeps Qt's own interface, which reads those.
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(QGroupBox* box)
        : QAccessibleWidget(box, QAccessible::Grouping)
    {
    }

    int childCount() const override { return static_cast<int>(children().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> list = children();
        return index >= 0 && index < list.size()
            ? QAccessible::queryAccessibleInterface(list[index])
            : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? static_cast<int>(children().indexOf(child->object())) : -1;
    }

private:
    QList<QWidget*> children() const
    {
        QList<QWidget*> list;
        for (QWidget* w : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isWindow() && !isHiddenFromAccessibility(w))
                list.append(w);
        }
        return list;
    }
};

// The page control as Qt presents any container, except that it is not offered as taking the
// focus: it hands the focus to its tab strip, which is read by the current tab's name, so a
// reader that lands on the page control itself would find a focusable element with no name.
class PageControlAccessible : public QAccessibleWidget {
public:
    explicit PageControlAccessible(QTabWidget* pages)
        : QAccessibleWidget(pages, QAccessible::Client)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (widget()->focusProxy())
            s.focusable = false;
        return s;
    }
};

// Stands for a hidden control and everything in it: invalid, so the platform's bridge gives out
// no path to it, in the tree or in an event, and answers no call on it.
class OutOfReachAccessible : public QAccessibleWidget {
public:
    explicit OutOfReachAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::NoRole)
    {
    }

    bool isValid() const override { return false; }
    void* interface_cast(QAccessible::InterfaceType) override { return nullptr; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
    QStringList actionNames() const override { return {}; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = true;
        return s;
    }
};

QAccessibleInterface* fieldFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* const w = static_cast<QWidget*>(object);
    if (isHiddenFromAccessibility(w))
        return new OutOfReachAccessible(w);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return new LineEditAccessible(edit);
    if (auto* pages = qobject_cast<QTabWidget*>(w))
        return new PageControlAccessible(pages);
    if (auto* box = qobject_cast<QGroupBox*>(w);
        box && box->title().isEmpty() && !box->isCheckable())
        return new FrameAccessible(box);
    return nullptr;
}

} // namespace

void installFieldAccessibility()
{
    // Qt ignores a factory it already has.
    QAccessible::installFactory(&fieldFactory);
}

} // namespace tandrel::ui
