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
        const QString chinese =
            QStringLiteral("Edit_SearchKey: 撤销(U)|重做(R)|剪切(T)|复制(C)|粘贴(P)|删除|全选\n"
                           "Edit_Softver: 复制(C)|全选\n"
                           "Memo_show: 撤销(U)|重做(R)|剪切(T)|复制(C)|粘贴(P)|删除|全选\n"
                           "error box: 确定\n"
                           "no context: &Undo\n");
        const QString english =
            QStringLiteral("Edit_SearchKey: Undo|Redo|Cut|Copy|Paste|Delete|Select All\n"
                           "Edit_Softver: Copy|Select All\n"
                           "Memo_show: Undo|Redo|Cut|Copy|Paste|Delete|Select All\n"
                           "error box: OK\n"
                           "no context: &Undo\n");
        QTest::newRow("Chinese (China)") << QStringList { "LANG=zh_CN.UTF-8" } << chinese;
        QTest::newRow("Chinese (Taiwan)") << QStringList { "LANG=zh_TW.UTF-8" } << chinese;
        QTest::newRow("Chinese as the first of LANGUAGE")
            << QStringList { "LANGUAGE=zh_CN:en_US", "LANG=en_US.UTF-8" } << chinese;
        QTest::newRow("Chinese, messages in English")
            << QStringList { "LANG=zh_CN.UTF-8", "LC_MESSAGES=en_US.UTF-8" } << english;
        QTest::newRow("English") << QStringList { "LANG=en_US.UTF-8" } << english;
        QTest::newRow("German") << QStringList { "LANG=de_DE.UTF-8" } << english;
        QTest::newRow("C locale") << QStringList { "LC_ALL=C" } << english;
        QTest::newRow("no locale at all") << QStringList {} << english;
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
