#pragma once

#include <mutex>
#include <utility>

// A value shared between threads (texts, arrays): every access is whole under a small lock.
template <class T> class SharedValue
{
  public:
    SharedValue() = default;
    explicit SharedValue(T value) : m_value(std::move(value)) {}

    // A copy of the current value.
    T Get() const
    {
        std::lock_guard guard(m_lock);
        return m_value;
    }

    // Replaces the value as a whole.
    void Set(T value)
    {
        std::lock_guard guard(m_lock);
        m_value = std::move(value);
    }

    // Runs fn(T&) under the lock: a read-modify-write as one step. Keep fn short.
    template <class F> decltype(auto) Update(F&& fn)
    {
        std::lock_guard guard(m_lock);
        return std::forward<F>(fn)(m_value);
    }

  private:
    mutable std::mutex m_lock;
    T m_value{};
};
