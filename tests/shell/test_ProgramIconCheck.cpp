// The check that a window carries the program's icon: it holds for the icon as another machine's
// pixmap round trip gives it back, and fails for a wrong icon and for none.
#include <algorithm>
#include <functional>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include "tests/support/ProgramIconCheck.h"

namespace {

// The picture premultiplied, each pixel changed by the function.
QImage EachPixel(const std::function<QRgb(QRgb)>& change)
{
    QImage image = ProgramIconImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < image.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        std::transform(line, line + image.width(), line, change);
    }
    return image;
}

QIcon IconOf(const QImage& image)
{
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TEST(ProgramIconCheck, HoldsForTheProgramIconAndFailsForAnotherOrNone)
{
    const QImage program = ProgramIconImage();
    ASSERT_FALSE(program.isNull());
    // Where the round trip rounds the other way: one step more blue wherever there is room.
    const QImage oneStepOff = EachPixel([](QRgb p) { return qBlue(p) < qAlpha(p) ? p + 1 : p; });
    ASSERT_NE(oneStepOff, program.convertToFormat(QImage::Format_ARGB32_Premultiplied));

    QImage otherColours = program.convertToFormat(QImage::Format_ARGB32);
    otherColours.invertPixels(QImage::InvertRgb);
    QImage oneSpot = program.convertToFormat(QImage::Format_ARGB32);
    {
        QPainter painter(&oneSpot);
        painter.fillRect(60, 60, 4, 4, Qt::red);
    }
    QImage empty(program.size(), QImage::Format_ARGB32);
    empty.fill(Qt::transparent);

    struct Case
    {
        const char* name;
        QIcon icon;
        bool expected;
    };
    const Case cases[] = {
        {"the program icon", IconOf(program), true},
        {"the program icon, rounded one step off", IconOf(oneStepOff), true},
        {"no icon", QIcon(), false},
        {"an empty picture of the same size", IconOf(empty), false},
        {"the colours inverted", IconOf(otherColours), false},
        {"a spot of another colour", IconOf(oneSpot), false},
        {"the picture mirrored", IconOf(program.mirrored(true, false)), false},
        {"the picture at half its size", IconOf(program.scaled(program.size() / 2)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsProgramIcon(c.icon), c.expected);
    }
}
