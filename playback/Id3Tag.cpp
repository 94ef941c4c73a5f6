/*
 * Reads and writes the tag of an MP3 file on disk. It wraps an open file descriptor as an
 * Id3Source, and the layout code reads that source in pieces with pread. ReadId3Tag opens the file
 * and passes it to ParseId3Tag. WriteId3Tag resolves links and checks access, then lets
 * ReplaceFileAtomically stream the rewritten file through StreamRewrittenId3Tag, passing the old
 * file's permission bits. The source stays open for the whole write, because kept frames and audio
 * are copied from it while the new file is being written.
 */
#include "playback/Id3Tag.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/ReplaceFileAtomically.h"
#include "playback/Id3Layout.h"

namespace {

// A regular file opened for reading, read in pieces where asked.
class FileSource : public Id3Source
{
  public:
    explicit FileSource(const std::filesystem::path& file)
    {
        m_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info
        {
        };
        // A path that opens but is not a regular file, such as a directory or a pipe, is closed
        // and treated as not open, so its size is never used.
        if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_size = m_fd >= 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        // Only the permission bits are kept; when the open failed, info was never filled and stays
        // zeroed, so the mode is 0.
        m_mode = info.st_mode & 07777;
    }
    ~FileSource() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    unsigned Mode() const { return m_mode; }
    std::uint64_t Size() const override { return m_size; }

    std::optional<std::string> ReadAt(std::uint64_t pos, std::size_t count) const override
    {
        // The buffer is cut to what lies between pos and the size taken at open: with size 100,
        // pos 90 and count 64 it holds 10 bytes, and a pos at or past 100 gives an empty string,
        // not a failure.
        std::string bytes(std::min<std::uint64_t>(count, pos < m_size ? m_size - pos : 0), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::pread(m_fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(pos + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::nullopt;
            // A zero read means the file ended before the size taken at open; the shorter string
            // is returned, and callers that need the full count, such as CopyRange, treat that as
            // a failure.
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }

  private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    unsigned m_mode = 0;
};

} // namespace

bool ReadId3Tag(const std::filesystem::path& file, Id3Tag& tag)
{
    if (file.empty())
        return false;
    const FileSource source(file);
    // False both when the file cannot be opened and when it does not begin with "ID3".
    return source.IsOpen() && ParseId3Tag(source, tag);
}

bool WriteId3Tag(const std::filesystem::path& path, const Id3Tag& tag)
{
    std::error_code ec;
    // The error_code overloads report a missing or unreadable path through ec instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    // A link keeps pointing at the file: the new bytes replace what it points to.
    const std::filesystem::path file = std::filesystem::canonical(path, ec);
    // The resolved file must be readable and writable before anything is written, so a missing
    // permission fails before any replacement begins.
    if (ec || ::access(file.c_str(), R_OK | W_OK) != 0)
        return false;
    const FileSource source(file);
    if (!source.IsOpen())
        return false;
    // The new file is written beside the old one, the audio streamed through in pieces.
    return ReplaceFileAtomically(
        file, [&](const FilePieceWriter& write) { return StreamRewrittenId3Tag(source, tag, write); }, source.Mode());
}
