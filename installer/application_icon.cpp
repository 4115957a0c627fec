/*
 * Paints one vector drawing at three pixel sizes and collects the results in a single QIcon, so
 * each size is drawn from shapes and not resampled from a bitmap.
 */
#include "installer/application_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap drawIcon(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The coordinates below lie on a 32 by 32 grid. For side 48 the factor is 1.5, so the box 26
    // units wide becomes 39 pixels wide.
    painter.scale(side / 32.0, side / 32.0);
    painter.setPen(QPen(QColor(0x20, 0x30, 0x60), 1.5));
    painter.setBrush(QColor(0x3a, 0x6e, 0xc8));
    painter.drawRoundedRect(QRectF(3, 17, 26, 12), 2, 2);
    QPainterPath arrow;
    arrow.moveTo(12, 2);
    arrow.lineTo(20, 2);
    arrow.lineTo(20, 12);
    arrow.lineTo(25, 12);
    arrow.lineTo(16, 22);
    arrow.lineTo(7, 12);
    arrow.lineTo(12, 12);
    arrow.closeSubpath();
    painter.setBrush(QColor(0x3c, 0xb0, 0x4a));
    painter.drawPath(arrow);
    return pixmap;
}

} // namespace

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int side : {16, 32, 48})
        icon.addPixmap(drawIcon(side));
    return icon;
}
