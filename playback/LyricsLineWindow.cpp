/*
 * The lyrics window holds one picture and paints it as its whole surface; SetLine sizes the window
 * to the given width and the picture's height, shows it if hidden and schedules a repaint.
 * ShowLyricImage lets any thread hand over a picture by posting the work to the UI thread, where
 * the handle is resolved again. MakeClickThrough marks each native window only once and repeats
 * the marking after screen changes.
 */
#include "playback/LyricsLineWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "common/UiThread.h"

LyricsLineWindow::LyricsLineWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowTitle(QStringLiteral("LUMO lyrics"));
}

void LyricsLineWindow::SetLine(const QImage& image, int width)
{
    m_image = image;
    // A zero width or an empty picture would give a zero-size window, so each side is at least 1
    // pixel; a picture of height 0 yields a 1-pixel-high window.
    const int w = std::max(width, 1);
    const int h = std::max(image.height(), 1);
    setFixedSize(w, h);
    if (!isVisible())
        show();
    update();
}

void LyricsLineWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces pixels with their alpha instead of blending, so transparent parts of
    // the picture stay transparent rather than keeping the previous line.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.drawImage(0, 0, m_image);
}

void LyricsLineWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // By show time the widget has its native window, which MakeClickThrough needs; without one it
    // returns without marking.
    MakeClickThrough(this);
}

void ShowLyricImage(WindowHandle window, QImage image, int width, bool centre)
{
    PostToUiThread([window, image = std::move(image), width, centre] {
        // The handle is resolved only on the UI thread, so a window destroyed after the post gives
        // null and the picture is dropped.
        auto* line = qobject_cast<LyricsLineWindow*>(WidgetOfHandle(window));
        if (!line)
            return;
        line->SetLine(image, width);
        // Only x is centred and y is kept: a 1920-pixel screen and an 800-pixel line give x = 560.
        if (QScreen* screen = QGuiApplication::primaryScreen(); centre && screen)
            line->move((screen->geometry().width() - line->width()) / 2, line->y());
    });
}

void MakeClickThrough(QWidget* window)
{
    QWindow* native = window->windowHandle();
    // The property stops a second call from connecting the screen-change handler again.
    if (!native || native->property("lumoClickThrough").toBool())
        return;
    native->setProperty("lumoClickThrough", true);
    // The lambda runs after the widget may be gone, so it checks the guard before touching the
    // window.
    QPointer<QWidget> guard(window);
    QObject::connect(native, &QWindow::screenChanged, window, [guard] {
        if (guard && guard->windowHandle())
            guard->windowHandle()->setFlag(Qt::WindowTransparentForInput, true);
    });
    native->setFlag(Qt::WindowTransparentForInput, true);
}
