#pragma once

#include <functional>
#include <mutex>
#include <string>

#include <QImage>

#include "platform/system/WindowHandles.h"

class QSystemTrayIcon;
class QObject;

// Event codes the tray handler receives: the mouse message on the icon, or the owner's end.
inline constexpr int TrayLeftButtonUp = 514;
inline constexpr int TrayLeftDoubleClick = 515;
inline constexpr int TrayRightButtonUp = 517;
inline constexpr int TrayMiddleButtonUp = 520;
inline constexpr int TrayTaskbarCreated = 1120;
inline constexpr int TrayOwnerDestroyed = 1130;

// One icon in the notification area, owned by one host window. State is kept under a lock;
// the icon itself lives on the UI thread (a call from elsewhere waits while the UI thread runs it).
class TrayIcon
{
  public:
    TrayIcon() = default;
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Shows the icon for a live owner window with the picture of the ICO bytes (empty: the
    // owner's window icon) and the tip (GBK, cut to 127 bytes). 1 when added, 0 otherwise.
    int Add(WindowHandle owner, const std::string& icoBytes, const std::string& tip);
    // Removes the icon and stops its events. 1 when an icon was removed, 0 when there was none.
    int Delete();
    // Changes the tip of the shown icon (GBK, cut to 127 bytes). 1 on success.
    int SetTip(const std::string& text);
    // Routes the icon's mouse events and the owner's destruction to the handler as event codes.
    // Does nothing while no live owner is set.
    void SetEventHandler(std::function<void(int)> handler);

    // The picture of one entry of ICO bytes and the entry's stated size; a null image when the
    // entry or its image lies outside the bytes or does not decode.
    static QImage IconFromIcoBytes(const std::string& icoBytes, int index, int* width = nullptr, int* height = nullptr);
    // Whether the desktop has a notification area to show icons in.
    static bool TrayAvailable();

    // Whether the icon is currently added.
    bool IsAdded() const;
    // The tip as stored (GBK).
    std::string Tip() const;
    // The owner given to Add, 0 after Delete.
    WindowHandle Owner() const;
    // Whether the tray gives a double-click on the icon (UI thread). An XEmbed tray does: the icon
    // is a window of ours, with a place on the screen, that gets the mouse itself. A tray that
    // speaks the StatusNotifier protocol (KDE Plasma, GNOME with its AppIndicator extension)
    // draws the icon itself, tells no place, and gives only the activation of a click and the
    // context menu. False while no icon is added.
    bool GivesDoubleClick() const;
    // The native icon while added (UI thread only), for anchoring menus and for tests.
    QSystemTrayIcon* NativeIcon() const;

  private:
    void Deliver(int code);
    void ApplyTip();

    mutable std::mutex m_lock;
    WindowHandle m_owner = 0;
    std::string m_tip;
    bool m_added = false;
    bool m_subclassed = false;
    std::function<void(int)> m_handler;
    QSystemTrayIcon* m_icon = nullptr; // UI thread only
    QObject* m_ownerWatch = nullptr;   // UI thread only
};
