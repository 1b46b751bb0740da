#include "application.h"

#include "error_report.h"
#include "tandrel/build_info.h"

#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace tandrel {
namespace {

// The language the system shows its own menus and buttons in: on Windows the display language,
// on Linux the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
bool systemSpeaksChinese()
{
    const QStringList languages = QLocale::system().uiLanguages();
    return !languages.isEmpty() && QLocale(languages.constFirst()).language() == QLocale::Chinese;
}

// Qt's translation and Windows differ in one word of the edit boxes' menu: Qt's says 撤消 for
// Undo, where the system's own edit boxes, like today's standard spelling, say 撤销. The window
// follows the system.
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

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QString::fromLatin1(kProductName));
    setApplicationDisplayName(QString::fromLatin1(kProductName));
    setDesktopFileName(QString::fromLatin1(kAppId));

    // Qt's own texts (the edit boxes' context menus, the message box's buttons) in the
    // system's language, as the system's own controls show them. Qt's Simplified Chinese
    // translation is built in, so no file is read; other systems keep Qt's English, and pay
    // nothing for it.
    if (systemSpeaksChinese()) {
        auto* translator = new QTranslator(this);
        if (translator->load(QStringLiteral(":/tandrel/translations/qtbase_zh_CN.qm")))
            installTranslator(translator);
        // Installed last, so asked first.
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
