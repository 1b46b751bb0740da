#include "skin.h"

#include "skin_style.h"
#include "tandrel/platform/high_contrast.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace tandrel::ui {
namespace {

// The skin is the application's style, so it is shared by every window that holds a skin
// component: the first one to come sets it, the last one to go gives the platform's back.
int liveSkins = 0;
QString platformStyleName;

} // namespace

SkinData::SkinData(QObject* parent)
    : QObject(parent)
{
    if (platform::highContrastRequested())
        return;
    m_active = true;
    if (liveSkins++ > 0)
        return;
    platformStyleName = QApplication::style()->name();
    QStyle* platform = QStyleFactory::create(platformStyleName);
    if (!platform)
        platform = QStyleFactory::create(QStringLiteral("Fusion"));
    // The desktop's colours, for the controls the skin leaves to the platform.
    QApplication::setStyle(new SkinStyle(platform, QApplication::palette(), disableTag()));
}

SkinData::~SkinData()
{
    if (m_active && --liveSkins == 0)
        QApplication::setStyle(platformStyleName);
}

} // namespace tandrel::ui
