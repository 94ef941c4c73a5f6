#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/toolkit/model/ToolkitTypes.h"

class QWidget;
class BaseControl;
class ControlState;
class PopupMenu;
class ToolkitWindow;

// Where a new control goes: a host window, another control, or either by handle.
class ToolkitParent
{
  public:
    // A window handle or a control's engine handle.
    ToolkitParent(EngineHandle handle) : m_handle(handle) {}
    // The control's current handle.
    ToolkitParent(const BaseControl& control);
    // The window's handle.
    ToolkitParent(const ToolkitWindow& window);
    // The handle the parent goes by (0 for none).
    EngineHandle Handle() const { return m_handle; }

  private:
    EngineHandle m_handle;
};

// A control of the toolkit. The object keeps a reference to the control's state,
// which lives under its own lock: every getter and setter may be called from any
// thread; setters post the change to its view on the UI thread. Objects are
// cheap and may be built before QApplication exists; the control's view is made when the
// control is created (on the UI thread, or queued to it). Objects are neither
// copied nor moved: keep arrays of them in fixed arrays or behind pointers.
class BaseControl
{
  public:
    BaseControl();
    virtual ~BaseControl();
    BaseControl(const BaseControl&) = delete;
    BaseControl& operator=(const BaseControl&) = delete;

    // Creates a custom control of the given class under the parent: it gets every
    // message of ToolkitMessage through OnMessage. Returns whether it was created.
    bool Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& className, int classCode);

    // The control's engine handle; 0 while the object names no live control.
    EngineHandle GetHandle() const;
    // Lets this object operate on an existing control (a caption button, say).
    bool AttachHandle(EngineHandle handle);
    // Lets go of the control without destroying it.
    void DetachHandle();
    // Destroys the control and every control inside it.
    void Destroy();

    // The control's text (GBK).
    std::string Text() const;
    // Sets the control's text (GBK, shown as plain text).
    void Text(const std::string& text);
    // The tooltip (GBK).
    std::string Tips() const;
    // Sets the tooltip (GBK, shown as plain text; empty removes it).
    void Tips(const std::string& tips);
    // A text the program keeps with the control; never shown.
    std::string Flags() const;
    // Sets the kept text.
    void Flags(const std::string& flags);
    // Whether the control is disabled.
    bool Disable() const;
    // Disables (true) or enables (false) the control.
    void Disable(bool disabled);
    // Whether the control is set visible.
    bool Visible() const;
    // Shows or hides the control.
    void Visible(bool visible);
    // Shows the control.
    void Show() { Visible(true); }
    // Hides the control.
    void Hide() { Visible(false); }
    // Position and size in pixels relative to the parent.
    int Left() const;
    void Left(int x);
    int Top() const;
    void Top(int y);
    int Width() const;
    void Width(int width);
    int Height() const;
    void Height(int height);
    // Moves and sizes the control at once.
    void Move(int x, int y, int width, int height);
    // The control's alpha, 0-255 (for boxes and pages: the alpha of their background).
    int Alp() const;
    // Sets the control's alpha.
    void Alp(int alpha);
    // Draws the control again.
    void Redraw();
    // Whether the control has the keyboard focus.
    bool HasFocus() const;
    // Gives the control the keyboard focus.
    void SetFocus();
    // Takes the keyboard focus away from the control.
    void KillFocus();
    // Pops the menu up at the mouse cursor as this control's menu, waits for the
    // choice and runs its item's handler. Returns the chosen position, 0 for none.
    int ShowMenuAt(PopupMenu& menu);

    // Left click (press and release on the control).
    void BindClick(ToolkitHandler handler);
    // Double click.
    void BindDblClick(ToolkitHandler handler);
    // Left button released over the control.
    void BindLButtonUp(ToolkitHandler handler);
    // Right button released over the control.
    void BindRButtonUp(ToolkitHandler handler);
    // Keyboard focus gained.
    void BindSetFocus(ToolkitHandler handler);
    // Keyboard focus lost.
    void BindKillFocus(ToolkitHandler handler);

    // The control's real widget, nullptr when none: most controls are drawn by their host
    // window and have none; edits and lists have one (UI thread only; for tests and the
    // toolkit's own use).
    QWidget* Widget() const;

  protected:
    // The message handler of a custom control (UI thread). Returns 0.
    virtual int OnMessage(int message, std::int64_t wParam, std::int64_t lParam);

    // Custom controls: only non-transparent pixels of the drawing take the mouse.
    void AlpHitTest(bool on);
    // Custom controls: the next drawing is shown through a transition of the given
    // frames and period; 0 frames draws at once (a period below 0 keeps the period).
    void AnimationFramesAndTimer(int frames, int periodMs = -1);
    // Custom controls: the kind of transition (1 a cross-fade; kept for the caller).
    void AnimationType(int type);
    // Custom controls: a timer whose ticks arrive as ToolkitMessage::Timer with
    // the control's handle as wParam. Call on the UI thread.
    bool StartTimer(int periodMs);
    // Stops that timer.
    void StopTimer();
    // Stops delivering messages to this object; derived destructors call it first.
    void ReleaseOwner();

    // The state this object names, or null.
    std::shared_ptr<ControlState> State() const;
    // The state, when it is of the given kind.
    template <class S> std::shared_ptr<S> StateAs() const { return std::dynamic_pointer_cast<S>(State()); }
    // Registers a new state under the parent and builds its view on the UI thread.
    bool CreateState(std::shared_ptr<ControlState> state, ToolkitParent parent, int x, int y, int width, int height);

  private:
    friend class CustomState;
    friend class ControlCanvas;
    mutable std::mutex m_mutex;
    std::shared_ptr<ControlState> m_state;
};

// The name some callers use for the event bindings of any control.
using EventControl = BaseControl;
