// The floor for Tandrel's own look: the bare window of minimal_window.cpp drawing the same kind of
// Chinese text in the same faces as Tandrel's first frame (its font list at 12 pixels, its
// captions, a status bar in the system font), and nothing more: no table, skin or banner. What
// Tandrel takes beyond this is its own work, not the price of its fonts.

#include "tandrel/build_info.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    QFont font;
    font.setFamilies({ QStringLiteral("宋体"), QStringLiteral("SimSun"),
        QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
        QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC") });
    font.setPixelSize(12);
    window.setFont(font);
    window.setFixedSize(465, 325);

    auto* pages = new QTabWidget(&window);
    pages->setGeometry(0, 73, 465, 192);
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("查询"));
    pages->addTab(new QWidget, QStringLiteral("相关常识"));
    pages->addTab(new QWidget, QStringLiteral("关于"));
    auto* prompt = new QLabel(QStringLiteral("输入查询内容(如:苹果):"), page);
    prompt->move(16, 19);
    auto* key = new QLineEdit(page);
    key->setGeometry(148, 14, 208, 20);
    auto* go = new QPushButton(QStringLiteral("查询"), page);
    go->setGeometry(362, 13, 41, 22);
    auto* results = new QPlainTextEdit(page);
    results->setGeometry(3, 40, 451, 121);

    (new QLabel(QStringLiteral("更多免费小工具"), &window))->move(15, 277);
    int left = 227;
    for (const QString& caption :
        { QStringLiteral("更新"), QStringLiteral("退出"), QStringLiteral("正品行货") }) {
        (new QPushButton(caption, &window))->setGeometry(left, 270, 75, 25);
        left += 80;
    }

    auto* status = new QStatusBar(&window);
    status->setGeometry(0, 299, 465, 26);
    status->setSizeGripEnabled(false);
    status->setFont(QApplication::font(status));
    status->addWidget(
        new QLabel(QString::fromUtf8(tandrel::settings::kMakerName) + QStringLiteral(" 值得关注 ")
            + QString::fromLatin1(tandrel::settings::kMakerHost)),
        1);

    window.show();
    return app.exec();
}
