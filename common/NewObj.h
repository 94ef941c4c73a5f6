#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include <QImage>

#include "platform/toolkit/BaseControl.h"

// A round picture in a coloured ring whose colour follows the mouse: normal,
// hover, pressed. Clicks reach the program through BindClick; only the disc takes
// the mouse. Pictures are given as image file bytes from any thread.
class NewObj : public BaseControl
{
public:
    NewObj() = default;
    ~NewObj() override;

    // Creates the control with its picture and ring; unset colours take the
    // defaults (white, yellow, green as ARGB), an unset ring width 2.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& picture,
                std::optional<Argb> normalColour = {}, std::optional<Argb> hoverColour = {},
                std::optional<Argb> pressedColour = {}, std::optional<int> ringWidth = {});
    // A copy of the picture bytes.
    std::string Image() const;
    // Shows other picture bytes through a short transition; the bytes already
    // shown change nothing. Returns a copy of the stored bytes.
    std::string Image(const std::string& picture);
    // Builds the round picture from the bytes into the control.
    void BuildRoundImage(const std::string& picture);
    // Paints the control in a state (ToolkitState): 0 normal, 128 hover, 8 pressed.
    void Paint(int state, bool stateGiven = true);

    // The ring colour of a state.
    Argb RingColour(int state) const;
    // Whether a round picture has been built (false for empty or undecodable bytes).
    bool HasRoundImage() const;

protected:
    int OnMessage(int message, std::int64_t wParam, std::int64_t lParam) override;

private:
    // The round picture, waiting for its decode when that still runs (under m_mutex).
    QImage RoundImageLocked() const;

    mutable std::mutex m_mutex;
    std::shared_future<QImage> m_round;
    std::string m_picture;
    Argb m_normal = 0xFFFFFFFF;
    Argb m_hover = 0xFFFFFF00;
    Argb m_pressed = 0xFF00FF00;
    int m_ringWidth = 2;
    std::atomic<qreal> m_pixelRatio{1}; // the screens' highest, read when the control is made
};
