#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "platform/toolkit/scene/ControlHost.h"
#include "platform/toolkit/host/HostWindow.h"
#include "platform/toolkit/model/SyncedChanges.h"
#include "platform/toolkit/model/ToolkitTypes.h"
#include "platform/toolkit/host/ToolkitWindow.h"

class HostWindowWidget;

// What changed in a host window's state since its widget last saw it.
namespace WindowDirty {
constexpr unsigned Title = 1u << 0;
constexpr unsigned Geometry = 1u << 1;
constexpr unsigned Background = 1u << 2; // the picture (and with it the icon)
constexpr unsigned Icon = 1u << 3;
constexpr unsigned Visible = 1u << 4;
constexpr unsigned Show = 1u << 5; // shown with `showEffect` and raised
} // namespace WindowDirty

// The state of a host window, shared by the ToolkitWindow objects bound to it and
// its widget. Fields under `mutex` may be used from any thread; changes reach the widget
// as a control's reach its view (SyncedChanges).
class WindowState : public std::enable_shared_from_this<WindowState>, public SyncedChanges<WindowState>
{
  public:
    WindowHandle handle = 0;

    mutable std::mutex mutex;
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool visible = false; // as the widget last said, or as last set
    // What the program asked for last, for the widget to take: shown or hidden, and a show with
    // an opening effect (a later hide cancels it).
    bool wantVisible = false;
    bool showRequested = false;
    int showEffect = 0;
    int showState = 0;
    bool bound = false;
    WindowAttributes attributes;
    std::string icon;
    int closeEffect = 0;
    ToolkitHandler onClose;
    ToolkitHandler onMove;
    std::map<int, EngineHandle> captionButtons;

    // UI thread only.
    QPointer<HostWindowWidget> widget;

    // Changes the stored geometry (under the lock, with the rest of the state's lock helpers) and
    // marks it pending at once: until the widget has it, the widget's own move and resize events
    // (the opening's first resize, of the old size) must not overwrite it.
    template <class F> void ChangeGeometry(F&& change)
    {
        {
            std::lock_guard lock(mutex);
            change(*this);
            width = std::max(0, width);
            height = std::max(0, height);
            MarkPending(WindowDirty::Geometry);
        }
        Changed(WindowDirty::Geometry);
    }
    // Whether the widget has yet to take a stored geometry (under the lock).
    bool GeometryPending() const { return Pending() & WindowDirty::Geometry; }

    bool HasTarget() const { return widget; }
    // Brings the widget up to date for the changed parts (UI thread).
    void Apply(unsigned dirty);
};

// A frameless top-level window with rounded corners that paints its background
// and caption, draws its controls (the caption buttons among them) and moves when
// dragged.
class HostWindowWidget : public QWidget
{
  public:
    HostWindowWidget(const HostWindowOptions& options, std::shared_ptr<WindowState> state);
    ~HostWindowWidget() override;

    // Takes the bound attributes: background, caption buttons, shape (UI thread).
    void ApplyAttributes();
    // Replaces the background picture (UI thread).
    void ApplyBackground();
    // Replaces the caption's icon, leaving the background as decoded (UI thread).
    void ApplyIcon();
    // Shows the window with an opening effect.
    void ShowWithEffect(int effect);
    // The controls it draws (UI thread).
    ControlHost& Controls() { return m_controls; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void HoldFocus();
    void MakeCaptionButtons(int bits);
    void LayOutCaption();
    struct BackdropLook;
    QImage PaintBackdrop(const BackdropLook& look, double radius);
    // The backdrop, icon and title under the controls.
    void PaintOwnLooks(QPainter& painter, const QRect& dirty, const BackdropLook& look, const std::string& title);
    std::shared_ptr<WindowState> m_state;
    QImage m_background;
    QImage m_backdrop; // fill, picture, caption band and edge, for m_backdropLook
    std::tuple<QSize, double, int, int, std::optional<Argb>, int> m_backdropLook;
    QImage m_icon;
    ControlHost m_controls{*this};
    std::map<int, QPointer<ControlView>> m_captionViews;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_closeAnimated = false;
};
