#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <QImage>

#include "platform/toolkit/model/ControlState.h"

class BaseControl;
class CustomView;

// The state of a custom control: its class, the object that handles its
// messages, and the toolkit services it asks for (hit testing, transitions,
// its timer).
class CustomState : public ControlState
{
  public:
    CustomState(BaseControl* owner, std::string className, int classCode);

    const std::string className;
    const int classCode;

    // Delivers a message to the owner (UI thread). Returns its result, 0 without an owner.
    int Send(int message, std::int64_t wParam = 0, std::int64_t lParam = 0);
    // The owner goes away: no further messages reach it.
    void ReleaseOwner();

    // Toolkit services, under `mutex`.
    bool alpHitTest = false;
    int animationFrames = 0;
    int animationPeriodMs = 30;
    int animationType = 0;

    // UI thread: the control's view as its own class.
    CustomView* Custom() const;

    ControlView* BuildView(ControlView& parentView) override;
    void Apply(unsigned dirty) override;
    void AfterBuild() override;
    void BeforeDestroy() override;

  private:
    std::recursive_mutex m_ownerMutex;
    BaseControl* m_owner;
};
