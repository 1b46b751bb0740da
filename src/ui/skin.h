#pragma once

// The skin component: while it lives, every window of the application, message boxes and popup
// menus included, is drawn in the skin (SkinStyle) and in the skin's own colours, whatever the
// desktop's palette. A control whose "tag" property equals disableTag() keeps the platform's
// look. When the user has asked the system for high contrast (Windows), the skin steps aside
// and the platform's style and colours draw everything.

#include <QObject>

namespace tandrel::ui {

class SkinData : public QObject {
public:
    static constexpr int disableTag() { return 99; }

    // Create it before the controls, so that each is polished once, in the skin.
    explicit SkinData(QObject* parent = nullptr);
    ~SkinData() override;

    // Whether the skin draws; false when it stepped aside for high contrast.
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
};

} // namespace tandrel::ui
