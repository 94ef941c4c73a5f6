#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <QImage>
#include <QRectF>

#include "platform/toolkit/controls/BaseControl.h"

// A horizontal slider drawn from pictures: a nine-grid track, a thumb with
// normal, hover and pressed pictures, and a small note drifting from the thumb
// in a nine-frame loop, 80 ms a frame. The value runs from 0 to 100 and follows
// the thumb while the listener drags it; values set from outside meanwhile are
// ignored, so a seek lands where the listener lets go.
class huakuaitiao : public BaseControl
{
  public:
    huakuaitiao() = default;
    ~huakuaitiao() override;

    // Creates the slider: width as given, height + 10; margins left, top, right, bottom.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& background,
                const std::array<int, 4>& margins, const std::string& normalThumb, const std::string& hoverThumb,
                const std::string& pressedThumb, float value);
    // The value.
    float Value() const;
    // Sets the value (not limited) and draws the thumb there; ignored while the
    // thumb is held.
    void Value(float value);
    // Called with the value's integer part while dragging changes the value.
    void SetChangeHandler(std::function<void(int)> handler);
    // Recomputes the thumb rectangle from the value.
    void ThumbRect();
    // Paints the control.
    void Paint();

    // The thumb rectangle in control coordinates.
    QRectF ThumbRectangle() const;
    // 0 before creation, 1 normal, 2 hover, 3 pressed.
    int ThumbState() const;
    // The note animation's frame, 0 to 8.
    int Frame() const;
    // Whether the thumb is held.
    bool Dragging() const;
    // Control width minus thumb width.
    int TrackWidth() const;

  protected:
    int OnMessage(int message, std::int64_t wParam, std::int64_t lParam) override;

  private:
    void ThumbRectLocked();
    bool InThumbLocked(int x, int y) const;
    void DragStep(int x, int y);

    mutable std::mutex m_mutex;
    float m_value = 0;
    QImage m_background;
    std::array<float, 4> m_margins{};
    int m_backgroundHeight = 0;
    int m_trackWidth = 0;
    QImage m_thumbs[3];
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    QRectF m_thumb;
    bool m_dragging = false;
    int m_grabX = 0;
    int m_grabY = 0;
    std::function<void(int)> m_changeHandler;
    int m_frame = 0;
    QImage m_note;
    int m_thumbState = 0;
};
