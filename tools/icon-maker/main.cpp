// Draws the program's icon, a note with a firefly's light on a night-blue tile, at every size
// the desktop asks for, and writes the pictures the program carries:
//   lumo-icon-maker <folder>   ->  lumo-<n>.png for each size, lumo.png (128) and lumo.ico (128)
// The pictures are drawn, not scaled, so the small ones stay sharp.

#include <cmath>
#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QLinearGradient>
#include <QString>

namespace {

QImage DrawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    // The tile: night blue into deep teal.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 240, 240), 54, 54);
    QLinearGradient night(QPointF(40, 8), QPointF(216, 248));
    night.setColorAt(0, QColor(0x26, 0x2A, 0x78));
    night.setColorAt(1, QColor(0x0B, 0x74, 0x80));
    p.fillPath(tile, night);
    p.setClipPath(tile);

    // The firefly's light, top right, with its glow.
    const QPointF fly(184, 70);
    QRadialGradient glow(fly, 70);
    glow.setColorAt(0, QColor(0xF2, 0xFF, 0x8A, 200));
    glow.setColorAt(0.25, QColor(0xD8, 0xFF, 0x5A, 90));
    glow.setColorAt(1, QColor(0xD8, 0xFF, 0x5A, 0));
    p.fillRect(QRectF(0, 0, 256, 256), glow);

    // Its trail: dots growing towards it from the note's flag.
    p.setPen(Qt::NoPen);
    const QPointF trail[] = {{148, 118}, {160, 100}, {170, 86}};
    const double radii[] = {4.5, 6, 7.5};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(0xE6, 0xFF, 0x80, 110 + 45 * i));
        p.drawEllipse(trail[i], radii[i], radii[i]);
    }
    p.setBrush(QColor(0xFA, 0xFF, 0xC8));
    p.drawEllipse(fly, 14, 14);

    // The note: a tilted head, its stem and a flowing flag, in white.
    p.setBrush(Qt::white);
    p.save();
    p.translate(98, 186);
    p.rotate(-22);
    p.drawEllipse(QPointF(0, 0), 34, 25);
    p.restore();
    p.drawRoundedRect(QRectF(119, 62, 15, 126), 7, 7);
    QPainterPath flag;
    flag.moveTo(126, 62);
    flag.cubicTo(140, 92, 176, 96, 170, 142);
    flag.cubicTo(168, 122, 150, 110, 126, 108);
    flag.closeSubpath();
    p.drawPath(flag);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        if (!DrawIcon(size).save(folder + QStringLiteral("/lumo-%1.png").arg(size), "PNG"))
            return 1;
    }
    const QImage icon = DrawIcon(128);
    return icon.save(folder + QStringLiteral("/lumo.png"), "PNG") &&
                   icon.save(folder + QStringLiteral("/lumo.ico"), "ICO")
               ? 0
               : 1;
}
