/*
 * Keeps a menu's items as plain data under a mutex, so any thread may add or change them; they are
 * shown as a QMenu only on the UI thread. Popup copies the items, builds a fresh watched QMenu and
 * runs it at the cursor, then calls the chosen item's handler. Positions are 1-based throughout:
 * item n is m_items[n-1], and each action's data holds n.
 */
#include "platform/toolkit/boxes/PopupMenu.h"

#include <QCursor>
#include <QMenu>
#include <QWidgetAction>
#include <QLabel>

#include "platform/toolkit/boxes/OpenBoxes.h"
#include "platform/toolkit/ToolkitEvents.h"
#include "platform/toolkit/look/ToolkitFonts.h"
#include "platform/toolkit/look/ToolkitStyle.h"
#include "platform/toolkit/look/ToolkitText.h"
#include "platform/toolkit/look/ToolkitTheme.h"
#include "platform/toolkit/ToolkitThread.h"

PopupMenu::PopupMenu() = default;
PopupMenu::~PopupMenu() = default;

int PopupMenu::AddItem(const std::string& text, const std::string& icon, int state, ToolkitHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_items.push_back({text, icon, state, std::move(handler)});
    // The new item's position is the count after adding, so the first item gets 1.
    return int(m_items.size());
}

int PopupMenu::Count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_items.size());
}

std::string PopupMenu::ItemText(int position) const
{
    std::lock_guard lock(m_mutex);
    // Positions out of range, 0 among them, read as empty text; the setters return false for them.
    return position >= 1 && position <= int(m_items.size()) ? m_items[std::size_t(position - 1)].text : std::string();
}

bool PopupMenu::ItemText(int position, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    if (position < 1 || position > int(m_items.size()))
        return false;
    m_items[std::size_t(position - 1)].text = text;
    return true;
}

int PopupMenu::ItemState(int position) const
{
    std::lock_guard lock(m_mutex);
    return position >= 1 && position <= int(m_items.size()) ? m_items[std::size_t(position - 1)].state : 0;
}

bool PopupMenu::ItemState(int position, int state)
{
    std::lock_guard lock(m_mutex);
    if (position < 1 || position > int(m_items.size()))
        return false;
    m_items[std::size_t(position - 1)].state = state;
    return true;
}

QWidget* PopupMenu::ShownWidget() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

int PopupMenu::Popup(QWidget* owner)
{
    if (!OnToolkitThread()) {
        int result = 0;
        // From another thread it runs itself again on the UI thread and waits for the answer.
        RunOnToolkitAndWait([&] { result = Popup(owner); });
        return result;
    }
    std::vector<Item> items;
    {
        std::lock_guard lock(m_mutex);
        // Works on a copy, so items added or changed while the menu is open do not alter it.
        items = m_items;
    }
    // No menu shows when it is empty, when events are blocked or once boxes are dismissed for
    // good; the answer is 0, as if nothing was chosen.
    if (items.empty() || ToolkitEventsBlocked() || BoxesDismissedForGood())
        return 0;
    // The owner may be destroyed while the menu runs, and take the menu with it.
    OpenBox<QMenu> open(owner);
    QMenu& menu = *open.get();
    menu.setAttribute(Qt::WA_TranslucentBackground);
    menu.setWindowFlags(menu.windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu.setStyleSheet(MenuStyleSheet());
    menu.setFont(ToolkitFont({}, 13));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const QString text = ShownText(GbkToQString(item.text), 1000);
        if (item.state & MenuItemState::Caption) {
            // A heading: the program's name over the items, never chosen.
            auto* label = new QLabel(text);
            label->setTextFormat(Qt::PlainText);
            label->setFont(ToolkitFont({}, 13, ToolkitFontStyle::Bold));
            label->setStyleSheet(QStringLiteral("QLabel{color:%1;padding:5px 18px 7px 18px;"
                                                "border-bottom:1px solid %2;margin:0px 6px 3px 6px;}")
                                     .arg(Theme::Accent().name(), Theme::Border().name()));
            auto* action = new QWidgetAction(&menu);
            action->setDefaultWidget(label);
            action->setEnabled(false);
            menu.addAction(action);
            continue;
        }
        // Doubling '&' stops Qt from reading it as a shortcut mark, so "A&B" shows as typed; the
        // data holds i + 1, the item's position.
        QAction* action = menu.addAction(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(int(i + 1));
        action->setEnabled(!(item.state & MenuItemState::Disabled));
        if (item.state & MenuItemState::Checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    {
        std::lock_guard lock(m_mutex);
        // Lets ShownWidget report the open menu while exec runs.
        m_shown = &menu;
    }
    QAction* chosen = menu.exec(QCursor::pos()); // `menu` may be gone after this
    {
        std::lock_guard lock(m_mutex);
        m_shown = nullptr;
    }
    // open.get() is null when the owner destroyed the menu during exec; that counts as nothing
    // chosen.
    if (!chosen || !open.get())
        return 0;
    const int position = chosen->data().toInt();
    // Once events are blocked, the choice is still returned but its handler does not run.
    if (position < 1 || ToolkitEventsBlocked())
        return position;
    ToolkitHandler handler;
    {
        std::lock_guard lock(m_mutex);
        // The handler is taken from the current items, not the copy; a position beyond them gets
        // none.
        if (position <= int(m_items.size()))
            handler = m_items[std::size_t(position - 1)].handler;
    }
    // Runs outside the lock, so the handler may itself add or change items.
    if (handler)
        handler();
    return position;
}
