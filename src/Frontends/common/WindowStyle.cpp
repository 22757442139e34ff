/*
 * Wraps the desktop style so that keyboard focus and the default button stand out. A push button
 * is painted from a copy of its option whose palette may be recoloured, and a rounded focus frame
 * is drawn over it afterwards. Every plain focus rectangle the base style would draw is replaced
 * with the same frame.
 */
#include "Frontends/common/WindowStyle.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace corvane::frontend {

namespace {

constexpr qreal kFocusWidth = 2.0;

// Along the widget's edge, outside a button's text; on a button drawn in the
// highlight colour, in a darker shade of it.
void DrawFocusFrame(const QStyleOption* option, QPainter* painter, bool onHighlight = false)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor highlight = option->palette.color(QPalette::Highlight);
    // On a button filled with the highlight colour, a frame in that same colour would not show, so
    // a darker shade is used.
    painter->setPen(QPen(onHighlight ? highlight.darker(170) : highlight, kFocusWidth));
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on the path, so insetting by half its width keeps the whole 2-pixel
    // stroke inside the rect: for a rect from 0 to 100, the path runs from 1 to 99.
    const qreal inset = kFocusWidth / 2;
    painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 3, 3);
    painter->restore();
}

} // namespace

// With a null base, QProxyStyle uses the application's default style.
WindowStyle::WindowStyle() : QProxyStyle(nullptr) {}

void WindowStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // A copy, so recolouring does not change the caller's option.
    QStyleOptionButton drawn = *button;
    // A disabled default button keeps the normal button colours.
    const bool highlighted = (drawn.features & QStyleOptionButton::DefaultButton) && (drawn.state & State_Enabled);
    if (highlighted) {
        drawn.palette.setColor(QPalette::Button, drawn.palette.color(QPalette::Highlight));
        drawn.palette.setColor(QPalette::ButtonText, drawn.palette.color(QPalette::HighlightedText));
    }
    QProxyStyle::drawControl(element, &drawn, painter, widget);
    // Drawn after the base style, so the frame sits on top of the button.
    if (drawn.state & State_HasFocus)
        DrawFocusFrame(&drawn, painter, highlighted);
}

void WindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element == PE_FrameFocusRect) {
        DrawFocusFrame(option, painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

} // namespace corvane::frontend
