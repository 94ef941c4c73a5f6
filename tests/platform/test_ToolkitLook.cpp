#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QColor>
#include <QLineEdit>
#include <QStyle>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QImage>
#include <gtest/gtest.h>

#include "platform/toolkit/controls/GroupBox.h"
#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/scene/ControlCanvas.h"
#include "platform/toolkit/controls/Edit.h"
#include "platform/toolkit/controls/ThunderButton.h"
#include "platform/toolkit/look/ToArgb.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace {

// A custom control that paints black from half a pixel into it to its right edge, on white.
class HalfPixelEdge : public BaseControl
{
  public:
    bool Create(ToolkitParent parent, int x, int y, int width, int height)
    {
        return BaseControl::Create(parent, x, y, width, height, "edge", 1);
    }

  protected:
    int OnMessage(int message, std::int64_t, std::int64_t) override
    {
        if (message == ToolkitMessage::Paint) {
            ControlCanvas canvas(*this);
            if (QPainter* p = canvas.Painter()) {
                p->fillRect(0, 0, canvas.Width(), canvas.Height(), Qt::white);
                p->fillRect(QRectF(10.5, 0, canvas.Width() - 10.5, canvas.Height()), Qt::black);
            }
        }
        return 0;
    }
};

// WCAG's relative luminance of a colour.
double Luminance(const QColor& c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage ShownOpaque(const BaseControl& control)
{
    QImage image;
    WaitUntil([&] {
        image = GrabControl(control);
        return !image.isNull();
    });
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// What the listener sees of the toolkit's own choices: borders, readable disabled captions,
// whole texts in small fields.

TEST(ToolkitLook, ABubbleOnATransparentBandShowsItsThinBorder)
{
    // A white box with rounded corners and a label inside, on a transparent window, as a bullet
    // comment's bubble is made: its edges are opaque and darker than its fill (the border, black
    // at alpha 81 over white, about 174), whatever the desktop beneath.
    const WindowHandle band = CreateHostWindow({.width = 300, .height = 100, .toolWindow = true});
    ToolkitWindow window;
    window.BindWindow(band, {.captionbtn = 0, .crbackground = ToArgb(0xFFFFFF), .alp = 0});
    window.Show();
    GroupBox bubble;
    ASSERT_TRUE(bubble.Create(window, 20, 20, 120, 30, "", {.crBackground = ToArgb(0xFFFFFF), .rdBorder = 10}));
    Label name;
    ASSERT_TRUE(name.Create(bubble, 5, 0, 60, 30, "abc", {.crText = ToArgb(0xFF8800)}));
    QImage image;
    ASSERT_TRUE(WaitUntil([&] {
        image = GrabControl(bubble);
        return !image.isNull();
    }));
    image = image.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(120, 30));
    EXPECT_EQ(image.pixelColor(90, 15), QColor(255, 255, 255));
    for (const QPoint at : {QPoint(60, 0), QPoint(60, 29), QPoint(0, 15), QPoint(119, 15)}) {
        const QColor c = image.pixelColor(at);
        SCOPED_TRACE(c.name(QColor::HexArgb).toStdString());
        EXPECT_GE(c.alpha(), 250);
        EXPECT_GE(c.red(), 150);
        EXPECT_LE(c.red(), 200);
    }
}

namespace {

// The body of the test below, run in a process of its own on a screen scaled by 2. It is a case
// of that process alone (registered only when the variable is set), so the run's list of cases
// never shows it beside the test that runs it.
struct DrawnAtScale2 : ::testing::Test
{
    void TestBody() override;
};

[[maybe_unused]] const bool drawnAtScale2Registered =
    std::getenv("LUMO_TEST_SCALED_CHILD") &&
    (::testing::RegisterTest("ToolkitLookScaled", "CustomControlsDrawnInTheScreensPixels", nullptr, nullptr, __FILE__,
                             __LINE__, []() -> ::testing::Test* { return new DrawnAtScale2; }),
     true);

void DrawnAtScale2::TestBody()
{
    ToolkitHost host(200, 100);
    HalfPixelEdge edge;
    ASSERT_TRUE(edge.Create(host.window, 20, 20, 60, 30));
    QImage picture;
    ASSERT_TRUE(WaitUntil([&] {
        picture = PictureOf(edge);
        return !picture.isNull();
    }));
    EXPECT_EQ(picture.size(), QSize(120, 60));
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    // What the host shows, in the screen's pixels: the edge falls between two of them, sharp
    // (drawn at the control's own size and scaled up, both would be half grey).
    const ControlPlace place = Place(edge);
    const QImage shown = place.host->grab(place.shownRect).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(120, 60));
    EXPECT_EQ(shown.pixelColor(20, 30), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(21, 30), QColor(Qt::black));
    // The mouse still finds it by the control's own coordinates.
    EXPECT_TRUE(CustomViewOf(edge.GetHandle())->Hits(QPoint(59, 29)));
}

} // namespace

TEST(ToolkitLook, DrawnSharpOnAScreenScaledBy2)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    env.insert(QStringLiteral("LUMO_TEST_SCALED_CHILD"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("/proc/self/exe"),
                {QStringLiteral("--gtest_filter=ToolkitLookScaled.CustomControlsDrawnInTheScreensPixels")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(ToolkitLook, SmallEditsShowTheirWholeText)
{
    // The fields of the registration and login boxes at their own sizes, each with the longest
    // text they take in use: none scrolls its first character out of sight.
    struct Case
    {
        const char* what;
        int width, height, inputType, limit;
        QString text;
    };
    const Case cases[] = {
        {"verification code", 50, 20, 0, 6, QStringLiteral("123456")},
        {"registration password", 125, 20, EditInputType::Password, 0, QStringLiteral("lumo2015")},
        {"login password", 100, 30, EditInputType::Password, 0, QStringLiteral("lumo2015")},
        {"phone", 125, 20, EditInputType::Digits, 11, QStringLiteral("13800000001")},
    };
    ToolkitHost host(300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Edit edit;
        EditStyle style;
        style.InputType = c.inputType;
        style.LimitLen = c.limit;
        ASSERT_TRUE(edit.Create(host.window, 10, 10, c.width, c.height, {}, style));
        QLineEdit* line = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (line = qobject_cast<QLineEdit*>(edit.Widget())) != nullptr; }));
        line->setText(c.text);
        line->end(false);
        // The line scrolls to its cursor when it paints.
        line->grab();
        QString shown = c.text;
        if (c.inputType & EditInputType::Password)
            shown = QString(c.text.size(),
                            QChar(line->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, line)));
        // The cursor stands after the last character; the first one starts where the text does.
        const double cursor = line->inputMethodQuery(Qt::ImCursorRectangle).toRectF().center().x();
        const double textStart = cursor - line->fontMetrics().horizontalAdvance(shown);
        EXPECT_GE(textStart, line->contentsRect().left()) << "the first character is cut";
        EXPECT_LE(cursor, line->contentsRect().right());
        edit.Destroy();
    }
}

TEST(ToolkitLook, ButtonCaptionsAreReadableAndKeepClearOfTheEdges)
{
    ToolkitHost host(300, 200);
    // Disabled: the caption stands out from the face by at least 3:1 (the face is the colour
    // at the button's middle left, the caption the pixel that differs from it most).
    ThunderButton download;
    ASSERT_TRUE(download.Create(host.window, 10, 10, 60, 25, "下载"));
    download.Disable(true);
    const QImage disabled = ShownOpaque(download);
    const QColor face = disabled.pixelColor(4, disabled.height() / 2);
    double best = 1;
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 0; x < disabled.width(); ++x)
            best = std::max(best, Contrast(face, disabled.pixelColor(x, y)));
    EXPECT_GE(best, 3.0) << "face " << face.name().toStdString();

    // A caption that fills its button ("发送验证码" on 70 pixels) keeps 4 pixels clear a side:
    // the caption is the white on the accent colour.
    ThunderButton send;
    ASSERT_TRUE(send.Create(host.window, 10, 50, 70, 23, "发送验证码"));
    const QImage shown = ShownOpaque(send);
    int left = shown.width(), right = -1;
    for (int y = shown.height() / 4; y < shown.height() * 3 / 4; ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) > 220) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "no caption drawn";
    EXPECT_GE(left, 4);
    EXPECT_LE(right, shown.width() - 5);
}
