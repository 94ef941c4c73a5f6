#pragma once

#include <atomic>
#include <memory>

#include "platform/toolkit/ToolkitThread.h"

// How a shared state (a control's, a host window's) brings what it shows up to date: a change
// made under the state's lock marks its parts dirty; on the UI thread they are applied at once,
// from any other thread the bits gather and one posted Sync per burst applies them all. Self
// derives from it and from std::enable_shared_from_this<Self>, and has `bool HasTarget()` (its
// view or widget exists; UI thread) and `void Apply(unsigned dirty)` (UI thread).
template <class Self> class SyncedChanges
{
  public:
    // Marks parts as changed: applied at once on the UI thread, else queued.
    void Changed(unsigned dirty)
    {
        m_pending.fetch_or(dirty);
        Self& self = static_cast<Self&>(*this);
        if (OnToolkitThread()) {
            if (self.HasTarget())
                Sync();
            return;
        }
        if (!m_posted.exchange(true)) {
            PostToToolkit([keep = self.shared_from_this()] {
                static_cast<SyncedChanges&>(*keep).m_posted = false;
                keep->Sync();
            });
        }
    }
    // Applies what is pending (UI thread).
    void Sync()
    {
        Self& self = static_cast<Self&>(*this);
        if (!self.HasTarget())
            return;
        const unsigned bits = m_pending.exchange(0);
        if (bits)
            self.Apply(bits);
    }

  protected:
    // Marks parts as changed without applying them yet: for a change that must be seen as pending
    // by the UI thread the moment it is made (call under the state's lock, then Changed).
    void MarkPending(unsigned dirty) { m_pending.fetch_or(dirty); }
    // Parts marked and not yet applied.
    unsigned Pending() const { return m_pending.load(); }
    // Forgets what is pending (the target was just brought up to date whole).
    void DropPending() { m_pending = 0; }

  private:
    std::atomic<unsigned> m_pending{0};
    std::atomic<bool> m_posted{false};
};
