// The floor for start-up: a bare Qt Widgets window of Tandrel's size with the same kinds of
// controls and nothing more (no skin, no fonts chosen, no pictures, no table).

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(465, 325);

    auto* pages = new QTabWidget(&window);
    pages->setGeometry(0, 80, 465, 225);
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("Query"));
    auto* key = new QLineEdit(page);
    key->setGeometry(8, 8, 300, 22);
    auto* go = new QPushButton(QStringLiteral("Go"), page);
    go->setGeometry(316, 8, 75, 22);
    auto* results = new QPlainTextEdit(page);
    results->setGeometry(8, 38, 440, 150);

    window.show();
    return app.exec();
}
