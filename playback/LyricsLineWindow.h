#pragma once

#include <QImage>
#include <QWidget>

#include "platform/system/WindowHandles.h"

// The desktop-lyrics window: a frameless, always-on-top, per-pixel-alpha surface that
// shows one picture and lets every click through to what lies beneath.
class LyricsLineWindow : public QWidget
{
    Q_OBJECT
  public:
    LyricsLineWindow();

    // Shows the picture and takes the given width and the picture's height.
    void SetLine(const QImage& image, int width);
    // The picture shown now.
    const QImage& Line() const { return m_image; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QImage m_image;
};

// Posts a picture to the lyrics window named by the handle (any thread), centred on the
// primary screen when asked; a window that is gone by then is left alone.
void ShowLyricImage(WindowHandle window, QImage image, int width, bool centre);

// Marks a top-level window as an overlay that clicks pass through, again after every
// screen change (some window systems drop the input shape when a window moves screens).
void MakeClickThrough(QWidget* window);
