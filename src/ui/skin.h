#pragma once

// The skin: one stored style sheet drawn on every window and dialog of the application, message
// boxes included, for as long as the skin object lives. A control whose "tag" property equals
// disableTag() keeps the platform's own look.

#include <QObject>

namespace tandrel::ui {

class SkinData : public QObject {
public:
    static constexpr int disableTag() { return 99; }

    // `styleSheet` names a resource such as ":/tandrel/skin.qss".
    explicit SkinData(const QString& styleSheet, QObject* parent = nullptr);
    ~SkinData() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void mark(QObject* object);
};

} // namespace tandrel::ui
