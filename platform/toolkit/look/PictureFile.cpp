#include "platform/toolkit/look/PictureFile.h"

#include <array>
#include <climits>
#include <cstdint>

#include "platform/toolkit/look/FileBytes.h"
#include "platform/toolkit/look/JpegSegments.h"

namespace {

constexpr std::string_view PngSignature("\x89PNG\r\n\x1a\n", 8);

std::uint32_t Crc32(std::string_view bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char b : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void AppendBe32(std::string& out, std::uint32_t v)
{
    out += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

void AppendLe32(std::string& out, std::uint32_t v)
{
    out += {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

void AppendPngChunk(std::string& out, std::string_view type, std::string_view data)
{
    AppendBe32(out, std::uint32_t(data.size()));
    const std::size_t typeAt = out.size();
    out += type;
    out += data;
    AppendBe32(out, Crc32(std::string_view(out).substr(typeAt)));
}

// A side's length in a header, or 0 where no picture can have it.
int Side(std::uint32_t pixels)
{
    return pixels <= INT_MAX ? int(pixels) : 0;
}

// The chunks passed on besides the header and the image data, each once, before the image data:
// the palette and the ancillary chunks that say how the pixels look, each of a fixed small
// length. Text (tEXt, zTXt, iTXt), which a decoder inflates and keeps whole, a compressed colour
// profile, and kinds no decoder here knows are dropped, whatever their number. Their place in
// PassedChunks, or -1.
constexpr std::string_view PassedChunks[] = {"PLTE", "tRNS", "gAMA", "cHRM", "sRGB"};

int PassedChunk(std::string_view type, std::size_t length)
{
    const std::size_t lengths[] = {768, 256, 4, 32, 1}; // the most, or the only one for the last three
    for (std::size_t k = 0; k < std::size(PassedChunks); ++k)
        if (type == PassedChunks[k])
            return length == lengths[k] || (k < 2 && length <= lengths[k]) ? int(k) : -1;
    return -1;
}

// The PNG rewritten for its decoder: the header, the palette and the kept ancillary chunks as
// they were, the image data joined into one chunk (a file of a hundred thousand tiny chunks
// costs one), then the end. A damaged chunk that is kept refuses the file, as the decoder
// would; a damaged one that is dropped does not matter.
std::optional<PictureFile> ReadPng(std::string_view bytes)
{
    if (bytes.substr(0, PngSignature.size()) != PngSignature)
        return {};
    PictureFile file;
    file.format = "png";
    std::string& out = file.bytes;
    out = PngSignature;
    std::string imageData;
    unsigned passed = 0; // bits of PassedChunks
    bool header = false;
    bool inImageData = false;
    bool imageDataEnded = false;
    std::size_t at = PngSignature.size();
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = Be32(bytes, at);
        if (length > 0x7FFFFFFFu)
            return {};
        if (length > bytes.size() - at - 12)
            break; // cut short: the decoder finds the data missing
        const std::string_view chunk = bytes.substr(at, 12 + length);
        const std::string_view type = chunk.substr(4, 4);
        const std::string_view data = chunk.substr(8, length);
        const auto sound = [&] { return Crc32(chunk.substr(4, 4 + length)) == Be32(chunk, 8 + length); };
        at += chunk.size();
        if (!header) {
            if (type != "IHDR" || length != 13 || !sound())
                return {};
            file.size = QSize(Side(Be32(data, 0)), Side(Be32(data, 4)));
            out += chunk;
            header = true;
            continue;
        }
        if (type == "IDAT") {
            if (imageDataEnded || !sound())
                return {};
            imageData += data;
            inImageData = true;
            continue;
        }
        imageDataEnded = inImageData;
        if (type == "IEND")
            break;
        const int kept = inImageData ? -1 : PassedChunk(type, length);
        const bool critical = (ByteAt(type, 0) & 0x20) == 0;
        // A critical chunk is the decoder's to read or to fail on: a second header or palette,
        // a palette after the data or of a wrong length, a kind it does not know.
        if (critical && (kept < 0 || (passed & (1u << kept)) || !sound()))
            return {};
        if (kept < 0 || (passed & (1u << kept)) || !sound())
            continue;
        passed |= 1u << kept;
        out += chunk;
    }
    if (!inImageData || file.size.isEmpty())
        return {};
    AppendPngChunk(out, "IDAT", imageData);
    AppendPngChunk(out, "IEND", {});
    return file;
}

// The JPEG rewritten for its decoder: the frame, its tables and scans as they were, and of the
// application segments only the first JFIF, Exif (the orientation) and Adobe (the colour
// transform) segments. Comments, profiles, thumbnails and what follows the end marker are
// dropped.
std::optional<PictureFile> ReadJpeg(std::string_view bytes)
{
    if (bytes.size() < 4 || Be16(bytes, 0) != 0xFFD8)
        return {};
    PictureFile file;
    file.format = "jpeg";
    std::string& out = file.bytes;
    out = bytes.substr(0, 2);
    bool frame = false;
    bool refused = false;
    std::string keptApps;
    WalkJpegSegments(bytes, [&](const JpegSegment& segment) {
        const unsigned char marker = segment.marker;
        if (IsJpegFrameMarker(marker)) {
            // One frame; its size, 0 for a height given later (DNL), which is not taken.
            if (frame || !segment.complete || segment.body.size() < 6) {
                refused = true;
                return false;
            }
            file.size = QSize(int(Be16(segment.body, 3)), int(Be16(segment.body, 1)));
            frame = true;
        } else if (marker == 0xDA) {
            if (!frame) {
                refused = true;
                return false;
            }
        } else if (marker == 0xE0 || marker == 0xE1 || marker == 0xEE) {
            static constexpr std::string_view Signatures[] = {"JFIF", "Exif", "Adobe"};
            const std::string_view signature = Signatures[marker == 0xE0 ? 0 : marker == 0xE1 ? 1 : 2];
            if (!segment.complete || segment.body.substr(0, signature.size()) != signature ||
                keptApps.find(char(marker)) != std::string::npos)
                return true;
            keptApps += char(marker);
        } else if (!(marker == 0xC4 || marker == 0xDB || marker == 0xDD || marker == 0xCC) || !segment.complete) {
            return true; // comments, other application data, markers no decoder reads here
        }
        out += segment.whole;
        return true;
    });
    if (refused || !frame || file.size.isEmpty())
        return {};
    out += "\xFF\xD9";
    return file;
}

// An ICO's first picture, the one its decoder reads. A PNG in it is taken as a PNG file of its
// own: the directory's size says nothing of it (16 x 16 may hold 5600 x 5600). A bitmap is
// judged by its own header, not by the directory, and passed on as the one picture of an ICO.
std::optional<PictureFile> ReadIco(std::string_view bytes)
{
    constexpr std::size_t EntryAt = 6;
    constexpr std::size_t PicturesAt = EntryAt + 16;
    if (bytes.size() < PicturesAt || Le16(bytes, 0) != 0 || Le16(bytes, 2) != 1 || Le16(bytes, 4) == 0)
        return {};
    const std::uint32_t length = Le32(bytes, EntryAt + 8);
    const std::uint32_t offset = Le32(bytes, EntryAt + 12);
    if (offset > bytes.size() || length > bytes.size() - offset)
        return {};
    const std::string_view picture = bytes.substr(offset, length);
    if (picture.substr(0, PngSignature.size()) == PngSignature)
        return ReadPng(picture);
    // A bitmap's header: its size, the height counting the mask below the colours too.
    constexpr std::uint32_t BitmapHeader = 40;
    constexpr int MostSide = 256;
    if (picture.size() < BitmapHeader || Le32(picture, 0) < BitmapHeader || Le32(picture, 0) > picture.size())
        return {};
    const auto width = std::int32_t(Le32(picture, 4));
    const auto height = std::int32_t(Le32(picture, 8)) / 2;
    if (width < 1 || width > MostSide || height < 1 || height > MostSide)
        return {};
    PictureFile file;
    file.format = "ico";
    file.size = QSize(width, height);
    std::string& out = file.bytes;
    out = bytes.substr(0, 4);
    out += {1, 0, char(width), char(height)};
    out += bytes.substr(EntryAt + 2, 6); // colours, reserved, planes, bits
    AppendLe32(out, std::uint32_t(picture.size()));
    AppendLe32(out, std::uint32_t(PicturesAt));
    out += picture;
    return file;
}

} // namespace

std::optional<PictureFile> ReadPictureFile(std::string_view bytes)
{
    if (bytes.substr(0, PngSignature.size()) == PngSignature)
        return ReadPng(bytes);
    if (bytes.size() >= 2 && Be16(bytes, 0) == 0xFFD8)
        return ReadJpeg(bytes);
    if (bytes.size() >= 4 && Le32(bytes, 0) == 0x00010000)
        return ReadIco(bytes);
    return {};
}
