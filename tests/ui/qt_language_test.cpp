// Qt's own texts in the window, the edit boxes' context menus and the error box's button, as
// the program shows them on systems in different languages. Each case starts this test again as
// a separate process with the locale variables of such a system, since Qt reads them once.

#include "Unit1.h"
#include "application.h"
#include "error_report.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A caption as read: without the mnemonic's "&" and the shortcut after the tab.
QString caption(QString text)
{
    text = text.section(u'\t', 0, 0);
    text.remove(u'&');
    return text;
}

QString captions(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(caption(action->text()));
    }
    return texts.join(u'|');
}

// The child: one line per edit box with its context menu's captions, then the error box's
// buttons, as this system's user would meet them, and a text asked for without a context.
int printCaptions(int argc, char** argv)
{
    tandrel::Application app(argc, argv);
    TForm1 form;
    form.show();
    QStringList lines;
    for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        lines.append(edit->objectName() + QStringLiteral(": ") + captions(menu.get()));
    }
    for (QPlainTextEdit* edit : form.findChildren<QPlainTextEdit*>()) {
        if (!edit->isVisibleTo(&form))
            continue;
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        lines.append(edit->objectName() + QStringLiteral(": ") + captions(menu.get()));
    }
    // Some texts are asked for with no context at all (qtTrId's, for one); they pass unchanged.
    lines.append(QStringLiteral("no context: ") + QCoreApplication::translate(nullptr, "&Undo"));
    QTimer::singleShot(0, &app, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        QStringList buttons;
        for (QAbstractButton* button : box->buttons())
            buttons.append(caption(button->text()));
        lines.append(QStringLiteral("error box: ") + buttons.join(u'|'));
        box->accept();
    });
    tandrel::ui::reportError(QStringLiteral("x"));
    lines.sort();
    std::fputs(qPrintable(lines.join(u'\n') + u'\n'), stdout);
    return 0;
}

} // namespace

class QtLanguageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captions_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("expected");
        // The key box, the read-only version box and the results box; then the error box.
        // Simplified Chinese says 撤销 for Undo, as Windows' own edit boxes do, where Qt's
        // translation says 撤消; Traditional Chinese keeps Qt's 復原, which is Windows' word too.
        const QString simplified =
            QStringLiteral("Edit_SearchKey: 撤销(U)|重做(R)|剪切(T)|复制(C)|粘贴(P)|删除|全选\n"
                           "Edit_Softver: 复制(C)|全选\n"
                           "Memo_show: 撤销(U)|重做(R)|剪切(T)|复制(C)|粘贴(P)|删除|全选\n"
                           "error box: 确定\n"
                           "no context: &Undo\n");
        const QString traditional =
            QStringLiteral("Edit_SearchKey: 復原(U)|重做(R)|剪下(T)|複製(C)|貼上(P)|刪除|全部選擇\n"
                           "Edit_Softver: 複製(C)|全部選擇\n"
                           "Memo_show: 復原(U)|重做(R)|剪下(T)|複製(C)|貼上(P)|刪除|全部選擇\n"
                           "error box: 確定\n"
                           "no context: &Undo\n");
        const QString english =
            QStringLiteral("Edit_SearchKey: Undo|Redo|Cut|Copy|Paste|Delete|Select All\n"
                           "Edit_Softver: Copy|Select All\n"
                           "Memo_show: Undo|Redo|Cut|Copy|Paste|Delete|Select All\n"
                           "error box: OK\n"
                           "no context: &Undo\n");
        struct Row {
            const char* name;
            QStringList environment;
            const QString& expected;
        };
        const Row rows[] = {
            { "Chinese (China)", { u"LANG=zh_CN.UTF-8"_s }, simplified },
            { "Chinese (Singapore)", { u"LANG=zh_SG.UTF-8"_s }, simplified },
            { "Chinese, no region", { u"LANGUAGE=zh"_s, u"LANG=en_US.UTF-8"_s }, simplified },
            // The script named outright wins over the region.
            { "Simplified Chinese (Taiwan)", { u"LANGUAGE=zh_Hans_TW"_s, u"LANG=en_US.UTF-8"_s },
                simplified },
            { "Chinese (Taiwan)", { u"LANG=zh_TW.UTF-8"_s }, traditional },
            { "Chinese (Hong Kong)", { u"LANG=zh_HK.UTF-8"_s }, traditional },
            { "Chinese (Macao)", { u"LANG=zh_MO.UTF-8"_s }, traditional },
            { "Traditional Chinese (China)", { u"LANGUAGE=zh_Hant_CN"_s, u"LANG=en_US.UTF-8"_s },
                traditional },
            { "Chinese as the first of LANGUAGE",
                { u"LANGUAGE=zh_CN:en_US"_s, u"LANG=en_US.UTF-8"_s }, simplified },
            { "Traditional Chinese as the first of LANGUAGE",
                { u"LANGUAGE=zh_TW:zh_CN"_s, u"LANG=zh_CN.UTF-8"_s }, traditional },
            { "Chinese, messages in English",
                { u"LANG=zh_CN.UTF-8"_s, u"LC_MESSAGES=en_US.UTF-8"_s }, english },
            { "Chinese (Taiwan), messages in English",
                { u"LANG=zh_TW.UTF-8"_s, u"LC_MESSAGES=en_US.UTF-8"_s }, english },
            { "English", { u"LANG=en_US.UTF-8"_s }, english },
            { "German", { u"LANG=de_DE.UTF-8"_s }, english },
            { "C locale", { u"LC_ALL=C"_s }, english },
            { "no locale at all", {}, english },
        };
        for (const Row& row : rows)
            QTest::newRow(row.name) << row.environment << row.expected;
    }

    void captions()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, expected);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" })
            env.remove(QString::fromLatin1(name));
        for (const QString& entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--captions") });
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), expected);
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--captions") == 0)
        return printCaptions(argc, argv);
    QCoreApplication app(argc, argv);
    QtLanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qt_language_test.moc"
