#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QPointer>

#include "platform/toolkit/scene/ControlView.h"
#include "platform/toolkit/model/HandleRegistry.h"
#include "platform/toolkit/model/SyncedChanges.h"
#include "platform/toolkit/model/ToolkitTypes.h"

// What changed in a control's state since its view last saw it.
namespace Dirty {
constexpr unsigned Text = 1u << 0;
constexpr unsigned Tips = 1u << 1;
constexpr unsigned Enabled = 1u << 2;
constexpr unsigned Visible = 1u << 3;
constexpr unsigned Geometry = 1u << 4;
constexpr unsigned Style = 1u << 5;   // colours, fonts, alpha, kind-specific looks
constexpr unsigned Content = 1u << 6; // kind-specific data (rows, position, check)
constexpr unsigned Redraw = 1u << 7;
constexpr unsigned Focus = 1u << 8; // a focus request
constexpr unsigned All = 0xFFFFFFFFu;
} // namespace Dirty

// The state of one control, shared by the objects that name it and by its view.
// Fields under `mutex` may be read and written from any thread; `view` and the
// Build/Apply calls belong to the UI thread.
class ControlState : public std::enable_shared_from_this<ControlState>, public SyncedChanges<ControlState>
{
  public:
    ControlState();
    virtual ~ControlState();
    ControlState(const ControlState&) = delete;
    ControlState& operator=(const ControlState&) = delete;

    // Identity, fixed once registered.
    EngineHandle handle = 0;
    EngineHandle parent = 0;

    mutable std::mutex mutex;
    std::string text;
    std::string tips;
    std::string flags;
    bool enabled = true;
    bool visible = true;
    bool focused = false;
    bool destroyed = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int alpha = 255;
    ToolkitHandler onClick;
    ToolkitHandler onDblClick;
    ToolkitHandler onLButtonUp;
    ToolkitHandler onRButtonUp;
    ToolkitHandler onSetFocus;
    ToolkitHandler onKillFocus;
    std::vector<std::weak_ptr<ControlState>> children;

    // UI thread only: where the host draws the control (gone with its host window).
    QPointer<ControlView> view;

    // Makes the view inside the parent's view (UI thread).
    virtual ControlView* BuildView(ControlView& parentView) = 0;
    // Brings the view up to date for the changed parts (UI thread); overrides
    // call the base for the common parts.
    virtual void Apply(unsigned dirty);
    // Runs right after the view is built and brought up to date (UI thread).
    virtual void AfterBuild() {}
    // Runs before the view goes away by Destroy (UI thread).
    virtual void BeforeDestroy() {}

    // Whether the view exists, so that changes can be applied (UI thread).
    bool HasTarget() const { return view; }
    // Builds the view now (UI thread) when the parent's view exists.
    void Build();
    // Runs one of the handlers (UI thread); returns its result, 0 without one.
    int Fire(ToolkitHandler ControlState::*which);
};

// Keeps a control's focus flag in step and runs its focus handler (UI thread).
void ReportFocus(const std::weak_ptr<ControlState>& control, bool in);
