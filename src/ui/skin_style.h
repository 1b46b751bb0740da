#pragma once

// The skin's drawing: a style over Fusion that draws the controls the window holds (push buttons,
// edit boxes, multi-line boxes and their scroll bars, group boxes, the page control's pane and
// tabs, the status bar and its panel) and popup menus in the skin's own colours and shapes, and
// leaves everything else (labels, message box icons, layout) to Fusion. Its palette is its own:
// whatever the desktop's colours, the window shows the skin's.

#include <QProxyStyle>

namespace tandrel::ui {

class SkinStyle : public QProxyStyle {
public:
    // `platform` draws the controls the skin leaves alone, in `platformPalette`, the desktop's
    // colours; a control is left alone when its "tag" property equals `disableTag`. The skin
    // takes `platform` over.
    SkinStyle(QStyle* platform, const QPalette& platformPalette, int disableTag);
    ~SkinStyle() override;

    // The palette every skinned control is drawn in.
    static QPalette skinPalette();

    QPalette standardPalette() const override;
    void polish(QPalette& palette) override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subElementRect(
        SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
        const QWidget* widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        const QPoint& pos, const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr, QStyleHintReturn* returnData = nullptr) const override;

private:
    // The platform's style for a control that is left to it, else null.
    QStyle* platformFor(const QWidget* widget) const;

    QStyle* m_platform;
    QPalette m_platformPalette;
    int m_disableTag;
};

} // namespace tandrel::ui
