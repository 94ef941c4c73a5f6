#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "platform/toolkit/ControlHost.h"
#include "platform/toolkit/HostWindow.h"
#include "platform/toolkit/ToolkitTypes.h"
#include "platform/toolkit/ToolkitWindow.h"

class HostWindowWidget;

// The state of a host window, shared by the ToolkitWindow objects bound to it and
// its widget. Fields under `mutex` may be used from any thread.
class WindowState
{
public:
    WindowHandle handle = 0;

    mutable std::mutex mutex;
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Geometry changes stored but not yet given to the widget: until they are, the widget's own
    // move and resize events (the opening's first resize, of the old size) must not overwrite them.
    int queuedGeometry = 0;
    bool visible = false;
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
};

// The host window registry.
std::shared_ptr<WindowState> FindHostWindow(WindowHandle handle);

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
