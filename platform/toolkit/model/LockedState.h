#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// Fields of the toolkit's shared states (a control's, a host window's) are read and
// written under the state's own `mutex`; a missing state reads as the fallback and
// takes no writes. Every read and change of a state from outside goes through these, so
// that none holds the lock while the state tells its view or widget (Qt calls back).

// One field of the state, read under its lock.
template <class S, class T> T ReadLocked(const std::shared_ptr<S>& s, T S::*field, T fallback = T())
{
    if (!s)
        return fallback;
    std::lock_guard lock(s->mutex);
    return s.get()->*field;
}

// What look answers from the state, under its lock; a value-initialised answer when there is no state.
template <class S, class F> auto LookLocked(const std::shared_ptr<S>& s, F&& look) -> decltype(look(*s))
{
    if (!s)
        return decltype(look(*s))();
    std::lock_guard lock(s->mutex);
    return look(*s);
}

// Runs change on the state under its lock, then marks the parts in dirty changed, and answers what
// change answered; a change that answers false changed nothing and marks nothing. Nothing happens
// when there is no state (the answer is value-initialised).
template <class S, class F>
auto ChangeLocked(const std::shared_ptr<S>& s, unsigned dirty, F&& change) -> decltype(change(*s))
{
    using Answer = decltype(change(*s));
    if (!s)
        return Answer();
    if constexpr (std::is_void_v<Answer>) {
        {
            std::lock_guard lock(s->mutex);
            change(*s);
        }
        s->Changed(dirty);
    } else {
        Answer answer;
        {
            std::lock_guard lock(s->mutex);
            answer = change(*s);
        }
        if constexpr (std::is_same_v<Answer, bool>) {
            if (!answer)
                return answer;
        }
        s->Changed(dirty);
        return answer;
    }
}

// Stores one field of the state under its lock; false when there is no state.
template <class S, class T, class V> bool StoreLocked(const std::shared_ptr<S>& s, T S::*field, V&& value)
{
    if (!s)
        return false;
    std::lock_guard lock(s->mutex);
    s.get()->*field = std::forward<V>(value);
    return true;
}

// Stores one field of the state and marks the parts in dirty changed, when the value differs.
template <class S, class T, class V>
void WriteLocked(const std::shared_ptr<S>& s, T S::*field, V&& value, unsigned dirty)
{
    ChangeLocked(s, dirty, [&](S& state) {
        if (state.*field == value)
            return false;
        state.*field = std::forward<V>(value);
        return true;
    });
}

// Stores a position and size at once (a size below 0 counts as 0); false when there is no state.
template <class S> bool StoreGeometry(const std::shared_ptr<S>& s, int x, int y, int width, int height)
{
    if (!s)
        return false;
    std::lock_guard lock(s->mutex);
    s->x = x;
    s->y = y;
    s->width = std::max(0, width);
    s->height = std::max(0, height);
    return true;
}
