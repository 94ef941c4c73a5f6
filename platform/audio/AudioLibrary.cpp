/*
 * Keeps a registry of audio streams under increasing handles, on top of one audio device opened
 * through AudioMixer. Init opens the device, or InitInBackground opens it on a thread of its own,
 * and Init, Free and the stream-opening functions first wait for that opening. File, memory and
 * URL streams are opened, registered under g_mutex and handed to the mixer. The Channel functions
 * look a stream up by handle and forward to it, while StreamFree and Free take streams out of the
 * registry and the mixer.
 */
#include "platform/audio/AudioLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/HttpSource.h"
#include "platform/audio/MemorySource.h"

namespace {

// Guards g_initialised, g_nextHandle and g_streams.
std::mutex g_mutex;
bool g_initialised = false;
AudioHandle g_nextHandle = 1; // never reset, so a stale handle never names a newer stream
std::map<AudioHandle, std::shared_ptr<AudioStream>> g_streams;
std::mutex g_openingMutex;          // not g_mutex: the opening itself takes that
// A default, invalid future means that no opening was started.
std::shared_future<bool> g_opening; // a device opening on a thread of its own

// Waits for a device opening that InitInBackground started.
void AwaitOpening()
{
    std::shared_future<bool> opening;
    {
        std::lock_guard lock(g_openingMutex);
        opening = g_opening;
    }
    // The wait runs with no lock held; the copy keeps the shared state alive meanwhile.
    if (opening.valid())
        opening.wait();
}

std::shared_ptr<AudioStream> Find(AudioHandle handle)
{
    std::lock_guard lock(g_mutex);
    auto it = g_streams.find(handle);
    // The returned pointer keeps the stream alive for the caller even if StreamFree removes it
    // meanwhile.
    return it == g_streams.end() ? nullptr : it->second;
}

bool Initialised()
{
    AwaitOpening();
    std::lock_guard lock(g_mutex);
    return g_initialised;
}

AudioHandle Register(std::shared_ptr<AudioStream> stream)
{
    if (!stream)
        return 0;
    std::lock_guard lock(g_mutex);
    if (!g_initialised) // freed while the stream was opening
        return 0;
    // Handles start at 1, so 0 stays free to mean failure.
    AudioHandle handle = g_nextHandle++;
    g_streams.emplace(handle, stream);
    // The mixer gets the stream in the same locked step, so Free cannot close the device between
    // the two.
    AudioMixer::Add(std::move(stream));
    return handle;
}

// The bytes from offset on, length of them (0: to the end).
std::vector<std::uint8_t> Window(std::vector<std::uint8_t> bytes, std::int64_t offset, std::int64_t length)
{
    // With 10 bytes, offset 3 and length 4 give bytes 3 to 6, offset 20 gives an empty vector, a
    // negative offset counts as 0, and length 0 reads to the end.
    if (offset <= 0 && length <= 0)
        return bytes;
    std::size_t from = static_cast<std::size_t>(std::clamp<std::int64_t>(offset, 0, std::int64_t(bytes.size())));
    std::size_t to = length > 0 ? std::min(bytes.size(), from + static_cast<std::size_t>(length)) : bytes.size();
    return std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to));
}

AudioHandle OpenMemory(std::vector<std::uint8_t> bytes)
{
    if (bytes.empty() || !Initialised())
        return 0;
    // A stream that fails to open comes back null, and Register turns that into handle 0.
    return Register(AudioStream::Open(std::make_unique<MemorySource>(std::move(bytes)), false));
}

bool OpenDeviceOnce(int device, int frequency)
{
    std::lock_guard lock(g_mutex);
    if (g_initialised)
        return true;
    // A failed open leaves g_initialised false, so a later call can try again.
    if (!AudioMixer::Open(device, frequency))
        return false;
    g_initialised = true;
    return true;
}

} // namespace

namespace AudioLibrary {

// Only device and frequency are used; the remaining parameters are ignored.
bool Init(int device, int frequency, int, std::int64_t)
{
    // Waits for any background opening so the two never open the device at once; once the device
    // is open this returns true without opening it again.
    AwaitOpening();
    return OpenDeviceOnce(device, frequency);
}

void InitInBackground(int device, int frequency)
{
    std::lock_guard lock(g_openingMutex);
    // A finished or never-started opening may be replaced; while one is running, these arguments
    // are dropped.
    if (g_opening.valid() && g_opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return; // one opening at a time
    g_opening = std::async(std::launch::async, OpenDeviceOnce, device, frequency).share();
}

bool Free()
{
    AwaitOpening();
    std::map<AudioHandle, std::shared_ptr<AudioStream>> streams;
    {
        std::lock_guard lock(g_mutex);
        if (!g_initialised)
            return false;
        g_initialised = false;
        // The streams move to a local map, so their last references drop when this function
        // returns, after the lock is released.
        streams.swap(g_streams);
        // The device callback never takes g_mutex, so closing under it cannot deadlock.
        AudioMixer::Close();
    }
    return true;
}

AudioHandle StreamCreateFile(const std::string& path, std::int64_t offset, std::int64_t length, int)
{
    if (!Initialised())
        return 0;
    // Reading a folder throws from inside the stream buffer: only a file is opened.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return 0;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return 0;
    // Reads the whole file into memory; the offset and length then cut the window out of it.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return OpenMemory(Window(std::move(bytes), offset, length));
}

AudioHandle StreamCreateFile(const void* data, std::size_t size, std::int64_t offset, int)
{
    // The bytes are copied, so the caller's buffer need not outlive the stream; the window always
    // runs to the end.
    if (!data || size == 0)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return OpenMemory(Window(std::vector<std::uint8_t>(bytes, bytes + size), offset, 0));
}

AudioHandle StreamCreateURL(const std::string& url, std::int64_t offset, int)
{
    // Only URLs that HttpSource::IsHttpUrl accepts are opened; the offset goes to the source
    // itself.
    if (!Initialised() || !HttpSource::IsHttpUrl(url))
        return 0;
    return Register(AudioStream::Open(std::make_unique<HttpSource>(url, offset), true));
}

bool ChannelPlay(AudioHandle handle, bool restart)
{
    auto stream = Find(handle);
    return stream && stream->Play(restart);
}

bool ChannelPause(AudioHandle handle)
{
    auto stream = Find(handle);
    return stream && stream->Pause();
}

bool ChannelStop(AudioHandle handle)
{
    auto stream = Find(handle);
    return stream && stream->Stop();
}

int ChannelIsActive(AudioHandle handle)
{
    auto stream = Find(handle);
    // An unknown handle reads as Stopped.
    return stream ? stream->State() : Stopped;
}

std::int64_t ChannelGetPosition(AudioHandle handle)
{
    auto stream = Find(handle);
    // An unknown handle gives -1.
    return stream ? stream->Position() : -1;
}

bool ChannelSetPosition(AudioHandle handle, std::int64_t position)
{
    auto stream = Find(handle);
    return stream && stream->SetPosition(position);
}

std::int64_t ChannelGetLength(AudioHandle handle)
{
    auto stream = Find(handle);
    return stream ? stream->Length() : -1;
}

double ChannelBytes2Seconds(AudioHandle handle, std::int64_t bytes)
{
    auto stream = Find(handle);
    if (!stream || bytes < 0)
        return -1;
    return stream->BytesToSeconds(bytes);
}

bool ChannelSetAttribute(AudioHandle handle, int attribute, float value)
{
    auto stream = Find(handle);
    // Only the volume attribute is handled; any other attribute gives false.
    if (!stream || attribute != AttribVolume)
        return false;
    stream->SetVolume(value);
    return true;
}

bool ChannelGetAttribute(AudioHandle handle, int attribute, float& value)
{
    auto stream = Find(handle);
    if (!stream || attribute != AttribVolume)
        return false;
    value = stream->Volume();
    return true;
}

bool StreamFree(AudioHandle handle)
{
    std::shared_ptr<AudioStream> stream;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_streams.find(handle);
        if (it == g_streams.end())
            return false;
        // The stream leaves the registry under the lock, and the mixer only after it.
        stream = std::move(it->second);
        g_streams.erase(it);
    }
    // Removed by raw pointer outside the lock; the local shared pointer keeps the stream alive
    // until this returns.
    AudioMixer::Remove(stream.get());
    return true;
}

} // namespace AudioLibrary
