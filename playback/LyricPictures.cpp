#include "playback/LyricPictures.h"

#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "playback/LyricRenderer.h"

namespace {

// A song's lines at the usual sizes take 30-60 KB each, so about twenty lines are kept; a
// line of the longest kind at size 100 takes 1.4 MB and is shown but not kept.
constexpr std::size_t MostKeptBytes = 1024 * 1024;
// Lines asked for ahead and not yet rendered: only the newest few are still worth rendering.
constexpr std::size_t MostWaitingAhead = 4;

std::size_t BytesOf(const QImage& picture)
{
    return static_cast<std::size_t>(picture.sizeInBytes());
}

class PictureStore
{
  public:
    QImage Picture(const LyricLineLook& look)
    {
        std::unique_lock lock(m_mutex);
        // The renderer's thread may be at this very line: waiting for it costs less than a
        // second rendering.
        m_rendered.wait(lock, [&] { return m_rendering != look; });
        if (std::optional<QImage> kept = Take(look))
            return *kept;
        lock.unlock();
        QImage picture = RenderLyricLine(look.text, look.size, look.fontName, look.topColor, look.bottomColor);
        lock.lock();
        Keep(look, picture);
        return picture;
    }

    void Ahead(const LyricLineLook& look)
    {
        std::lock_guard lock(m_mutex);
        if (m_kept.contains(look) || m_rendering == look)
            return;
        for (const LyricLineLook& waiting : m_waiting)
            if (waiting == look)
                return;
        if (m_waiting.size() == MostWaitingAhead)
            m_waiting.pop_front();
        m_waiting.push_back(look);
        if (!m_started) {
            try {
                // Never joined nor stopped: it serves every song's lines until the program ends, and it
                // only renders into the kept pictures: nothing it does shows until a line is asked for.
                std::thread([this] { Render(); }).detach();
                m_started = true;
            } catch (const std::system_error&) {
                // No thread to be had: each line is rendered when it is shown, as before.
                m_waiting.clear();
                return;
            }
        }
        m_work.notify_one();
    }

    std::size_t Bytes()
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

  private:
    struct Kept
    {
        QImage picture;
        std::list<LyricLineLook>::iterator use;
    };

    // The renderer's thread: one line at a time, in the order asked.
    void Render()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return !m_waiting.empty(); });
            const LyricLineLook look = std::move(m_waiting.front());
            m_waiting.pop_front();
            if (m_kept.contains(look))
                continue;
            m_rendering = look;
            lock.unlock();
            const QImage picture =
                RenderLyricLine(look.text, look.size, look.fontName, look.topColor, look.bottomColor);
            lock.lock();
            Keep(look, picture);
            m_rendering.reset();
            m_rendered.notify_all();
        }
    }

    // The kept picture of the look, now the most recently used (under the lock).
    std::optional<QImage> Take(const LyricLineLook& look)
    {
        const auto it = m_kept.find(look);
        if (it == m_kept.end())
            return std::nullopt;
        m_uses.splice(m_uses.end(), m_uses, it->second.use);
        return it->second.picture;
    }

    // Keeps the picture, letting the least recently used go beyond the budget (under the lock).
    void Keep(const LyricLineLook& look, const QImage& picture)
    {
        if (m_kept.contains(look) || BytesOf(picture) > MostKeptBytes)
            return;
        while (m_bytes + BytesOf(picture) > MostKeptBytes && !m_uses.empty()) {
            const auto oldest = m_kept.find(m_uses.front());
            m_bytes -= BytesOf(oldest->second.picture);
            m_kept.erase(oldest);
            m_uses.pop_front();
        }
        m_uses.push_back(look);
        m_kept.emplace(look, Kept{picture, std::prev(m_uses.end())});
        m_bytes += BytesOf(picture);
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_rendered;
    std::map<LyricLineLook, Kept> m_kept;
    std::list<LyricLineLook> m_uses; // least recently used first
    std::size_t m_bytes = 0;
    std::deque<LyricLineLook> m_waiting;
    std::optional<LyricLineLook> m_rendering;
    bool m_started = false;
};

PictureStore& LyricPictureStore()
{
    static PictureStore* store = new PictureStore; // never destroyed: its thread lives to the end
    return *store;
}

} // namespace

QImage LyricLinePicture(const LyricLineLook& look)
{
    return LyricPictureStore().Picture(look);
}

void RenderLyricLineAhead(const LyricLineLook& look)
{
    LyricPictureStore().Ahead(look);
}

std::size_t KeptLyricPictureBytes()
{
    return LyricPictureStore().Bytes();
}
