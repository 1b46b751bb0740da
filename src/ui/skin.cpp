#include "skin.h"

#include <QApplication>
#include <QChildEvent>
#include <QDynamicPropertyChangeEvent>
#include <QFile>
#include <QStyle>
#include <QWidget>

namespace tandrel::ui {
namespace {

constexpr char kSkinned[] = "skinned";
constexpr char kTag[] = "tag";

} // namespace

// A style sheet cannot leave one control out, so every rule of the skin asks for
// [skinned="true"] and the skin marks each control as it is created, before it is first drawn.
// Marking at creation rather than at first show keeps start-up from polishing twice.
SkinData::SkinData(const QString& styleSheet, QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
    for (QWidget* widget : QApplication::allWidgets())
        mark(widget);
    QFile file(styleSheet);
    if (file.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

SkinData::~SkinData() { qApp->setStyleSheet({}); }

void SkinData::mark(QObject* object)
{
    if (object->isWidgetType())
        object->setProperty(kSkinned, object->property(kTag).toInt() != disableTag());
}

bool SkinData::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        mark(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::DynamicPropertyChange:
        if (static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kTag)
            mark(watched);
        break;
    case QEvent::Polish:
        // A window created without a parent was never anyone's child.
        if (watched->isWidgetType() && !watched->property(kSkinned).isValid()) {
            mark(watched);
            auto* widget = static_cast<QWidget*>(watched);
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace tandrel::ui
