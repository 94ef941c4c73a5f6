#pragma once

#include <utility>

#include <QPointer>
#include <QWidget>

// The message boxes, input boxes and menus each run a loop of their own on the UI thread, and the
// window that owns one may be destroyed while it runs: the exit closes the main window from
// within whatever loop is running then, and the window takes its child boxes with it. So a box is
// made on the heap and watched, never kept on the stack (which its owner would free a second
// time), and the exit can dismiss every box still open.

// Adds a box or menu to those the exit dismisses; it leaves the list when it is destroyed. UI thread.
void WatchOpenBox(QWidget* box);

// Dismisses every open box and menu: a box answers as if closed without a button, a menu chooses
// nothing. From then on every box or menu asked for answers so at once, without showing: the
// program is ending, and a box without an owner would keep its loop, and so the process, running
// after the main window has gone. UI thread.
void DismissBoxesForGood();

// Whether DismissBoxesForGood has been called (any thread).
bool BoxesDismissedForGood();

// A box of kind Box, made on the heap and watched while this lives; gone with this unless its
// owner took it first.
template <class Box> class OpenBox
{
  public:
    template <class... Args> explicit OpenBox(Args&&... args) : m_box(new Box(std::forward<Args>(args)...))
    {
        WatchOpenBox(m_box.data());
    }
    ~OpenBox() { delete m_box.data(); }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

    // Null once the owner has destroyed the box.
    Box* get() const { return m_box.data(); }
    Box* operator->() const { return m_box.data(); }

  private:
    QPointer<Box> m_box;
};
