#include "skin.h"

#include "skin_style.h"
#include "tandrel/platform/high_contrast.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

namespace tandrel::ui {
namespace {

std::function<bool()>& highContrastQuery()
{
    static std::function<bool()> query;
    return query;
}

bool highContrastWanted()
{
    const auto& query = highContrastQuery();
    return query ? query() : platform::highContrastRequested();
}

// The skin is the application's style: the first skin component sets it up, the last gives the
// platform's style back, and in between it follows the high-contrast switch. Qt's ThemeChange and
// Windows' WM_SETTINGCHANGE, which Qt does not pass on, both say the switch may have moved, in
// either order: the look follows once the current event is over, and only when the system's state
// differs from the one shown, so the skin's own restyling cannot start another.
class Skin : public QObject {
public:
    Skin()
        : m_platformStyleName(QApplication::style()->name())
        , m_watch(platform::watchHighContrast([this] { followLater(); }))
    {
        qApp->installEventFilter(this);
        if (m_watch)
            qApp->installNativeEventFilter(m_watch.get());
        if (!highContrastWanted())
            draw();
    }

    ~Skin() override
    {
        if (m_watch)
            qApp->removeNativeEventFilter(m_watch.get());
        if (m_drawn)
            QApplication::setStyle(m_platformStyleName);
    }

    bool drawn() const { return m_drawn; }

    QList<QPointer<SkinData>> components;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ThemeChange)
            followLater();
        return false;
    }

private:
    void followLater()
    {
        // Each window hears of one change: one look is enough for all of them.
        if (m_switching || m_followPending)
            return;
        m_followPending = true;
        const auto followNow = [this] { follow(); };
        QMetaObject::invokeMethod(this, followNow, Qt::QueuedConnection);
    }

    void follow()
    {
        m_followPending = false;
        const bool skinWanted = !highContrastWanted();
        if (skinWanted != m_drawn) {
            m_switching = true;
            if (skinWanted)
                draw();
            else
                standAside();
            m_switching = false;
        }
        // Also when the skin stays as it was: the platform's colours may be new.
        const auto listeners = components;
        for (const QPointer<SkinData>& component : listeners) {
            if (component)
                Q_EMIT component->lookChanged();
        }
    }

    void draw()
    {
        // Qt 6.7 and later choose their Windows 11 style on Windows 11. It repaints what the
        // skin leaves to it, and sets palettes and frames of its own, in WinUI's fashion; the
        // skin was drawn over the Vista style, which every Windows 10 and 11 keeps, so it stays
        // on that one and looks the same on both.
        const bool windows11 =
            m_platformStyleName.compare(QLatin1String("windows11"), Qt::CaseInsensitive) == 0;
        QStyle* platform =
            QStyleFactory::create(windows11 ? QStringLiteral("windowsvista") : m_platformStyleName);
        if (!platform)
            platform = QStyleFactory::create(QStringLiteral("Fusion"));
        // The platform's style draws now, so the application's palette is the desktop's: the
        // colours of the controls the skin leaves to the platform.
        QApplication::setStyle(
            new SkinStyle(platform, QApplication::palette(), SkinData::disableTag()));
        m_drawn = true;
    }

    void standAside()
    {
        // By name, as a new object: the one inside the skin goes with it.
        QApplication::setStyle(m_platformStyleName);
        m_drawn = false;
    }

    const QString m_platformStyleName;
    const std::unique_ptr<QAbstractNativeEventFilter> m_watch;
    bool m_drawn = false;
    bool m_switching = false;
    bool m_followPending = false;
};

Skin* skin = nullptr;

} // namespace

SkinData::SkinData(QObject* parent)
    : QObject(parent)
{
    if (!skin)
        skin = new Skin;
    skin->components.append(this);
}

SkinData::~SkinData()
{
    skin->components.removeAll(this);
    if (skin->components.isEmpty()) {
        delete skin;
        skin = nullptr;
    }
}

bool SkinData::isActive() const { return skin->drawn(); }

void SkinData::setHighContrastQuery(std::function<bool()> query)
{
    highContrastQuery() = std::move(query);
}

} // namespace tandrel::ui
