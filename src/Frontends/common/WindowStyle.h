#pragma once

#include <QProxyStyle>

namespace corvane::frontend {

// The desktop's style, with the keyboard's place drawn plainly: the widget
// that has the focus gets a frame in the highlight colour, and the button
// Return presses is drawn in the highlight colour.
class WindowStyle final : public QProxyStyle {
public:
    WindowStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace corvane::frontend
