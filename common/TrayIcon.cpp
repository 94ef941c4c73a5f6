#include "common/TrayIcon.h"

#include <cstdint>
#include <utility>

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include "common/UiThread.h"
#include "platform/system/Iconv.h"
#include "platform/toolkit/look/OwnPictures.h"

namespace {

constexpr std::size_t TipLimit = 127;

// Cuts GBK text to at most limit bytes without splitting a double-byte character.
std::string CutGbk(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t step = static_cast<unsigned char>(text[end]) >= 0x81 ? 2 : 1;
        if (end + step > limit)
            break;
        end += step;
    }
    return text.substr(0, end);
}

QString FromGbk(const std::string& text)
{
    const std::string utf8 = ConvertEncoding(text, Encoding::Gbk, Encoding::Utf8);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::uint32_t ReadLe32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

TrayIcon::~TrayIcon()
{
    // Globals outlive the application object; only a live UI may touch the native icon.
    if (IsUiThread())
        Delete();
}

QImage TrayIcon::IconFromIcoBytes(const std::string& icoBytes, int index, int* width, int* height)
{
    if (index < 0)
        return {};
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(index);
    if (icoBytes.size() < entry + 16)
        return {};
    if (width)
        *width = static_cast<unsigned char>(icoBytes[entry]);
    if (height)
        *height = static_cast<unsigned char>(icoBytes[entry + 1]);
    const std::uint32_t size = ReadLe32(icoBytes, entry + 8);
    const std::uint32_t offset = ReadLe32(icoBytes, entry + 12);
    if (size == 0 || offset > icoBytes.size() || size > icoBytes.size() - offset)
        return {};
    const std::string image = icoBytes.substr(offset, size);
    // The tray shows the program's own icon: read by its format, as its other own pictures are.
    if (PictureFormatOf(image) == "png")
        return DecodeOwnPicture(image);
    // A bitmap entry: rebuild a one-entry ICO around it so the ICO reader decodes it.
    std::string single = icoBytes.substr(0, 4) + std::string("\x01\x00", 2) + icoBytes.substr(entry, 12);
    single += std::string("\x16\x00\x00\x00", 4); // image right after the 22-byte header
    single += image;
    return DecodeOwnPicture(single);
}

bool TrayIcon::TrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

int TrayIcon::Add(WindowHandle owner, const std::string& icoBytes, const std::string& tip)
{
    int result = 0;
    RunOnUiThreadAndWait([&] {
        if (!IsWindow(owner))
            return;
        {
            std::lock_guard guard(m_lock);
            if (m_added)
                return;
            m_owner = owner;
            m_tip = CutGbk(tip, TipLimit);
            m_added = true;
        }
        QIcon icon;
        const QImage image = IconFromIcoBytes(icoBytes, 0);
        if (!image.isNull())
            icon = QIcon(QPixmap::fromImage(image));
        else if (QWidget* w = WidgetOfHandle(owner))
            icon = w->windowIcon();
        m_icon = new QSystemTrayIcon(icon);
        // Queued: a handler runs once the tray's own click is done with, never inside it. The tray
        // menu's "退出程序" removes the icon, and on an XEmbed tray that frees the icon's widget; done
        // inside the click that widget is still handling, the exit crashed on the way back out.
        QObject::connect(
            m_icon, &QSystemTrayIcon::activated, m_icon,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::DoubleClick: Deliver(TrayLeftDoubleClick); break;
                case QSystemTrayIcon::Context: Deliver(TrayRightButtonUp); break;
                case QSystemTrayIcon::Trigger: Deliver(TrayLeftButtonUp); break;
                case QSystemTrayIcon::MiddleClick: Deliver(TrayMiddleButtonUp); break;
                default: break;
                }
            },
            Qt::QueuedConnection);
        ApplyTip();
        m_icon->show();
        result = 1;
    });
    return result;
}

int TrayIcon::Delete()
{
    int result = 0;
    RunOnUiThreadAndWait([&] {
        {
            std::lock_guard guard(m_lock);
            m_owner = 0;
            m_subclassed = false;
            if (!m_added)
                return;
            m_added = false;
        }
        delete std::exchange(m_ownerWatch, nullptr);
        if (m_icon) {
            m_icon->hide();
            // Later, not now: Delete may be called from a handler of the icon's own activation.
            std::exchange(m_icon, nullptr)->deleteLater();
        }
        result = 1;
    });
    return result;
}

void TrayIcon::ApplyTip()
{
    if (m_icon)
        m_icon->setToolTip(FromGbk(Tip()));
}

int TrayIcon::SetTip(const std::string& text)
{
    int result = 0;
    RunOnUiThreadAndWait([&] {
        {
            std::lock_guard guard(m_lock);
            if (!m_added)
                return;
            m_tip = CutGbk(text, TipLimit);
        }
        ApplyTip();
        result = 1;
    });
    return result;
}

void TrayIcon::SetEventHandler(std::function<void(int)> handler)
{
    RunOnUiThreadAndWait([&] {
        WindowHandle owner = Owner();
        QWidget* widget = WidgetOfHandle(owner);
        if (!widget)
            return;
        {
            std::lock_guard guard(m_lock);
            m_subclassed = true;
            if (handler)
                m_handler = std::move(handler);
        }
        delete std::exchange(m_ownerWatch, nullptr);
        // A guard object tied to the owner: the owner's end reaches the handler once.
        m_ownerWatch = new QObject(widget);
        QObject::connect(m_ownerWatch, &QObject::destroyed, [this, watch = m_ownerWatch] {
            if (m_ownerWatch != watch)
                return;
            m_ownerWatch = nullptr;
            Deliver(TrayOwnerDestroyed);
        });
    });
}

void TrayIcon::Deliver(int code)
{
    std::function<void(int)> handler;
    {
        std::lock_guard guard(m_lock);
        if (!m_subclassed)
            return;
        handler = m_handler;
    }
    if (handler)
        handler(code);
}

bool TrayIcon::IsAdded() const
{
    std::lock_guard guard(m_lock);
    return m_added;
}

std::string TrayIcon::Tip() const
{
    std::lock_guard guard(m_lock);
    return m_tip;
}

WindowHandle TrayIcon::Owner() const
{
    std::lock_guard guard(m_lock);
    return m_owner;
}

bool TrayIcon::GivesDoubleClick() const
{
    return m_icon && !m_icon->geometry().isEmpty();
}

QSystemTrayIcon* TrayIcon::NativeIcon() const
{
    return m_icon;
}
