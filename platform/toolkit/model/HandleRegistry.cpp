#include "platform/toolkit/model/HandleRegistry.h"

#include <map>
#include <mutex>

#include <QPointer>

#include "platform/toolkit/model/ControlState.h"

namespace {

// Control handles start far above the window handles platform/system issues.
constexpr EngineHandle FirstControlHandle = EngineHandle(1) << 40;

// A host window: its state, for any thread, and the root of its controls' views, for the UI thread.
struct HostEntry
{
    std::shared_ptr<WindowState> state;
    QPointer<ControlView> root;
};

struct HandleTable
{
    std::mutex mutex;
    EngineHandle next = FirstControlHandle;
    std::map<EngineHandle, std::shared_ptr<ControlState>> controls;
    std::map<WindowHandle, HostEntry> windows;
};

HandleTable& Handles()
{
    static HandleTable* table = new HandleTable; // never destroyed: workers may outlive main
    return *table;
}

// The entry a handle names in one of the tables, or an empty one.
template <class Map> typename Map::mapped_type FindIn(Map& map, typename Map::key_type handle)
{
    std::lock_guard lock(Handles().mutex);
    auto it = map.find(handle);
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

// Drops the entry a handle names; the state goes once the lock is let go (its destructor may
// reach the registry again).
template <class Map> void EraseFrom(Map& map, typename Map::key_type handle)
{
    typename Map::mapped_type dropped;
    std::lock_guard lock(Handles().mutex);
    auto it = map.find(handle);
    if (it != map.end()) {
        dropped = std::move(it->second);
        map.erase(it);
    }
}

} // namespace

bool IsControlHandle(EngineHandle handle)
{
    return handle >= FirstControlHandle;
}

EngineHandle RegisterControl(const std::shared_ptr<ControlState>& state)
{
    HandleTable& t = Handles();
    std::lock_guard lock(t.mutex);
    const EngineHandle handle = t.next++;
    state->handle = handle;
    t.controls[handle] = state;
    return handle;
}

std::shared_ptr<ControlState> FindControl(EngineHandle handle)
{
    return FindIn(Handles().controls, handle);
}

void UnregisterControl(EngineHandle handle)
{
    EraseFrom(Handles().controls, handle);
}

void RegisterHostWindow(WindowHandle handle, const std::shared_ptr<WindowState>& state, ControlView* root)
{
    HandleTable& t = Handles();
    std::lock_guard lock(t.mutex);
    t.windows[handle] = HostEntry{state, root};
}

std::shared_ptr<WindowState> FindHostWindow(WindowHandle handle)
{
    return FindIn(Handles().windows, handle).state;
}

void UnregisterHostWindow(WindowHandle handle)
{
    EraseFrom(Handles().windows, handle);
}

ControlView* ParentViewOf(EngineHandle parent)
{
    if (IsControlHandle(parent)) {
        auto state = FindControl(parent);
        return state ? state->view.data() : nullptr;
    }
    return FindIn(Handles().windows, parent).root.data();
}
