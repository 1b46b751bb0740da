#include "link_label_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

namespace tandrel::ui {
namespace {

class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = label()->text();
        return s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // A hidden or disabled label cannot be clicked either.
        QLabel* const l = label();
        if (!l->isVisible() || !l->isEnabled())
            return;
        // In through the same door as the mouse, so whatever handles a click on the label (an
        // event filter, here) handles this too, and nothing else needs to know about links.
        const QPointF centre = QRectF(l->rect()).center();
        const QPointF global = l->mapToGlobal(centre);
        QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(l, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(l, &release);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

QAccessibleInterface* linkLabelFactory(const QString&, QObject* object)
{
    auto* const label = qobject_cast<QLabel*>(object);
    if (label == nullptr || !label->property(kAccessibleLinkProperty).toBool())
        return nullptr;
    return new LinkLabelAccessible(label);
}

} // namespace

void installLinkLabelAccessibility()
{
    // Qt ignores a factory it already has.
    QAccessible::installFactory(&linkLabelFactory);
}

} // namespace tandrel::ui
