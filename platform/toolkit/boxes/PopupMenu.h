#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/toolkit/model/ToolkitTypes.h"

class QWidget;

// Item states of a popup menu (bits).
namespace MenuItemState {
constexpr int Normal = 0;
constexpr int Disabled = 1;
constexpr int Checked = 8;
constexpr int Caption = 64; // a heading: drawn apart, never chosen
} // namespace MenuItemState

// A popup menu. Items keep their positions (1, 2, ...) for the menu's life, so the
// position AddItem returns is a lasting reference to the item. Items may be
// added and changed from any thread; the menu shows on the UI thread.
class PopupMenu
{
  public:
    PopupMenu();
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Appends an item (icon: picture bytes, may be empty). Returns its position.
    int AddItem(const std::string& text, const std::string& icon = {}, int state = MenuItemState::Normal,
                ToolkitHandler handler = {});
    // The number of items.
    int Count() const;
    // An item's text; "" when there is no such item.
    std::string ItemText(int position) const;
    // Renames an item. Returns whether it exists.
    bool ItemText(int position, const std::string& text);
    // An item's state bits; 0 when there is no such item.
    int ItemState(int position) const;
    // Sets an item's state bits. Returns whether it exists.
    bool ItemState(int position, int state);
    // Shows the menu at the mouse cursor for the owner widget (may be null), waits
    // for the choice, runs the item's handler and returns the chosen position (0
    // for none). From a worker it runs on the UI thread while the worker waits.
    int Popup(QWidget* owner);
    // The menu widget while the menu is shown, nullptr otherwise (UI thread; tests).
    QWidget* ShownWidget() const;

  private:
    struct Item
    {
        std::string text;
        std::string icon;
        int state = 0;
        ToolkitHandler handler;
    };
    mutable std::mutex m_mutex;
    std::vector<Item> m_items;
    QWidget* m_shown = nullptr;
};
