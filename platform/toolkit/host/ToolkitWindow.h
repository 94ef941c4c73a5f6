#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system/WindowHandles.h"
#include "platform/toolkit/model/ToolkitTypes.h"

class PopupMenu;
class QWidget;
class WindowState;

// Caption buttons and contents, by type bit (the captionbtn attribute).
namespace CaptionButton {
constexpr int Icon = 1;
constexpr int Title = 2;
constexpr int Close = 4;
constexpr int Max = 8;
constexpr int Min = 16;
constexpr int Menu = 32;
constexpr int Skn = 64;
constexpr int Report = 128;
constexpr int Setting = 256;
} // namespace CaptionButton

// Opening and closing effects.
namespace WindowEffect {
constexpr int None = 0;
constexpr int Fade = 2;
constexpr int FadeRise = 3;
} // namespace WindowEffect

// What BindWindow gives a host window. Names follow the toolkit's attributes;
// with designated initializers keep this order.
struct WindowAttributes
{
    std::string background{};           // picture bytes; empty: none
    int captionbtn = 7;                 // CaptionButton bits
    int filltype = 2;                   // background picture: 0 top-left, 1 tiled, 2 scaled to cover, 3 stretched
    std::optional<Argb> crbackground{}; // colour under the picture; unset: the theme's
    int alp = 255;                      // alpha of the background (colour and picture), 0-255
    int rectround = 14;                 // corner radius
    bool dragByBackground = true;       // the window moves when its background is dragged
};

// The toolkit's object for a host window made by CreateHostWindow. Like the
// controls, every method may be called from any thread: reads come from the
// window's state, changes are posted to the UI thread.
class ToolkitWindow
{
  public:
    ToolkitWindow();
    ~ToolkitWindow();
    ToolkitWindow(const ToolkitWindow&) = delete;
    ToolkitWindow& operator=(const ToolkitWindow&) = delete;

    // Binds the object to a host window and gives the window its background and
    // caption buttons. Returns false when the handle names no host window.
    bool BindWindow(WindowHandle window, const WindowAttributes& attributes = {});
    // The bound window's handle (it keeps naming the window after it is gone: ask
    // IsWindow); 0 when unbound.
    WindowHandle Handle() const;

    // The title (GBK): the window title and the caption's text.
    std::string Title() const;
    void Title(const std::string& title);
    // Position and size in screen pixels.
    int Left() const;
    void Left(int x);
    int Top() const;
    void Top(int y);
    int Width() const;
    void Width(int width);
    int Height() const;
    void Height(int height);
    void Move(int x, int y, int width, int height);
    // Shows the window with an opening effect (WindowEffect) and raises it.
    void Show(int effect = WindowEffect::None);
    // Whether the window is shown (a minimised window counts as shown).
    bool Visible() const;
    // Shows or hides the window.
    void Visible(bool visible);
    // The effect played when the window closes.
    void SetCloseAnimation(int effect);
    // 0 normal, 1 minimised, 2 maximised.
    int ShowState() const;
    // The handle of a caption button (CaptionButton bit), 0 when there is none.
    EngineHandle GetCaptionControl(int typeBit) const;
    // Replaces the background picture (bytes; empty: none).
    void SetBackground(const std::string& picture);
    // The window's icon (picture bytes), drawn in the caption.
    void SetIcon(const std::string& picture);
    // Pops the menu up at the mouse cursor as this window's menu. Returns the
    // chosen position, 0 for none.
    int ShowMenuAt(PopupMenu& menu);
    // Close event: runs before the window closes; a result of 1 keeps it open.
    void BindClose(ToolkitHandler handler);
    // Move event: runs after the window has moved.
    void BindMove(ToolkitHandler handler);
    // Closes the window as its close button would (queued).
    void Close();

    // The host widget, nullptr when none (UI thread only; tests and the toolkit).
    QWidget* Widget() const;

  private:
    std::shared_ptr<WindowState> State() const;
    mutable std::mutex m_mutex;
    std::shared_ptr<WindowState> m_state;
};
