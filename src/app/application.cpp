#include "application.h"

#include "error_report.h"
#include "tandrel/build_info.h"

#include <QLocale>
#include <QTranslator>
#include <cstring>
#include <optional>

namespace tandrel {
namespace {

enum class Chinese { None, Simplified, Traditional };

// The Chinese, if any, of the system's menus: the Hant script (Taiwan, Hong Kong, Macao, or named
// in the tag) is Traditional, any other Chinese Simplified; QLocale fills in a missing script from
// the region.
Chinese systemChinese()
{
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty())
        return Chinese::None;
    const QLocale first(languages.constFirst());
    if (first.language() != QLocale::Chinese)
        return Chinese::None;
    return first.script() == QLocale::TraditionalHanScript ? Chinese::Traditional
                                                           : Chinese::Simplified;
}

// Qt's Simplified Chinese says 撤消 for Undo where the system's own edit boxes say 撤销, and the
// window follows the system.
class SystemWordsTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // Qt asks for some texts with no context at all (qtTrId does).
        if (!context || !sourceText)
            return {};
        const bool editMenu = std::strcmp(context, "QLineEdit") == 0
            || std::strcmp(context, "QWidgetTextControl") == 0;
        if (editMenu && std::strcmp(sourceText, "&Undo") == 0)
            return QStringLiteral("撤销(&U)");
        return {};
    }
    bool isEmpty() const override { return false; }
};

// Qt's GTK platform theme, which Qt takes on GNOME, starts GTK while the application object is
// made, and GTK's accessibility bridge then puts a second application of this process on the
// accessibility bus: empty, named after the program file, listed by screen readers beside the
// window. GTK draws nothing here, so its bridge is turned off, for GTK's start alone: the
// programs started from the window (the browser) see the environment as it was.
std::optional<QByteArray>& gtkBridgeSetting()
{
    static std::optional<QByteArray> before;
    return before;
}

int& withoutGtkAccessibility(int& argc)
{
    if (qEnvironmentVariableIsSet("NO_AT_BRIDGE"))
        gtkBridgeSetting() = qgetenv("NO_AT_BRIDGE");
    qputenv("NO_AT_BRIDGE", "1");
    return argc;
}

void restoreGtkAccessibility()
{
    if (gtkBridgeSetting())
        qputenv("NO_AT_BRIDGE", *gtkBridgeSetting());
    else
        qunsetenv("NO_AT_BRIDGE");
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(withoutGtkAccessibility(argc), argv)
{
    restoreGtkAccessibility();
    setApplicationName(QString::fromLatin1(kProductName));
    setApplicationDisplayName(QString::fromLatin1(kProductName));
    setDesktopFileName(QString::fromLatin1(kAppId));

    // Qt's own texts in the system's Chinese, from the built-in translations; other languages keep
    // Qt's English.
    const Chinese chinese = systemChinese();
    if (chinese != Chinese::None) {
        auto* translator = new QTranslator(this);
        if (translator->load(chinese == Chinese::Traditional
                    ? QStringLiteral(":/tandrel/translations/qtbase_zh_TW.qm")
                    : QStringLiteral(":/tandrel/translations/qtbase_zh_CN.qm")))
            installTranslator(translator);
        // Installed last, so asked first.
        if (chinese == Chinese::Simplified)
            installTranslator(new SystemWordsTranslator(this));
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    ui::guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace tandrel
