#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QImage>

#include "common/RoundPictures.h"
#include "platform/toolkit/controls/BaseControl.h"

// A round picture in a coloured ring whose colour follows the mouse: normal,
// hover, pressed. Clicks reach the program through BindClick; only the disc takes
// the mouse. Pictures are given as image file bytes from any thread; each is decoded on a
// decode thread and shown when it is ready, so that neither a paint nor the caller waits
// for it.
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
    // A copy of the picture bytes ("" once ShowRoundImage has let them go).
    std::string Image() const;
    // Shows other picture bytes through a short transition; the bytes already
    // shown change nothing. Returns a copy of the stored bytes.
    std::string Image(const std::string& picture);
    // Builds the round picture from the bytes into the control on a decode thread (the picture
    // before stays until the new one is ready); no bytes clear it at once.
    void BuildRoundImage(const std::string& picture);
    // Paints the control in a state (ToolkitState): 0 normal, 128 hover, 8 pressed.
    void Paint(int state, bool stateGiven = true);

    // The round picture of the bytes at this control's size, made in the calling thread (a
    // worker): the slow part of ShowRoundImage, done before the step that shows it.
    QImage MakeRoundImage(const std::string& picture) const;
    // Shows a round picture that MakeRoundImage made from these bytes, through the transition
    // of Image, and keeps only the bytes' fingerprint: for a control whose bytes nobody reads
    // back (a bullet comment's avatar), so that a hundred of them hold small pictures, not
    // files. The bytes already shown change nothing.
    void ShowRoundImage(const std::string& picture, QImage round);
    // Whether the bytes are those shown (or being decoded to be shown).
    bool Shows(const std::string& picture) const;

    // The ring colour of a state.
    Argb RingColour(int state) const;
    // Whether a round picture has been built (false for empty or undecodable bytes).
    bool HasRoundImage() const;
    // Whether a picture given is still being decoded.
    bool DecodePending() const;

  protected:
    int OnMessage(int message, std::int64_t wParam, std::int64_t lParam) override;

  private:
    // Where a decode under way hands its picture over; forgotten when the control is given other
    // bytes or goes.
    struct Delivery;

    // Whether the bytes are those given last (under m_mutex).
    bool SameBytesLocked(const std::string& picture) const;
    // The size a round picture is made at: the control's, in the screen's pixels.
    QSize PictureLimit() const;
    // Starts building the round picture; true when it was settled at once (no bytes).
    bool StartRoundImage(const std::string& picture);
    // Takes a finished round picture when it is still the one wanted, with the transition.
    void TakeRoundImage(const std::shared_ptr<Delivery>& delivery, QImage round);
    // Lets go of the decode under way, if any.
    void ForgetDelivery();
    // A decode whose picture is no longer wanted: dropped if not begun, its result let go if it runs.
    static void Forget(const std::shared_ptr<Delivery>& delivery);

    mutable std::mutex m_mutex;
    QImage m_round;        // the round picture shown, null for none
    std::string m_picture; // the bytes given last, unless let go
    bool m_bytesKept = true;
    bool m_started = false;               // the bytes given last are being or have been made round
    PictureKey m_key;                     // of the bytes given last
    std::shared_ptr<Delivery> m_delivery; // the decode under way for them
    Argb m_normal = 0xFFFFFFFF;
    Argb m_hover = 0xFFFFFF00;
    Argb m_pressed = 0xFF00FF00;
    int m_ringWidth = 2;
    std::atomic<qreal> m_pixelRatio{1}; // the screens' highest, read when the control is made
};
