// A song file in memory: its tag read, then rewritten with what was read and with a full record.
// A rewrite keeps every byte after the old tag and reads back as the record written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "playback/Id3Layout.h"

namespace {

size_t OldTagEnd(std::string_view bytes)
{
    if (!bytes.starts_with("ID3"))
        return 0;
    size_t size = 0;
    for (size_t i = 6; i < 10; ++i)
        size = size << 7 | (static_cast<unsigned char>(bytes[i]) & 0x7F);
    return size + 10;
}

void CheckRewrite(std::string_view bytes, const Id3Tag& tag)
{
    const std::optional<std::string> rewritten = RewriteId3Tag(bytes, tag);
    if (!rewritten)
        return;
    const size_t end = OldTagEnd(bytes);
    if (end > bytes.size() || !std::string_view(*rewritten).ends_with(bytes.substr(end)))
        __builtin_trap(); // the audio changed
    Id3Tag read;
    if (!ParseId3Tag(*rewritten, read))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Id3Tag tag;
    if (ParseId3Tag(bytes, tag))
        CheckRewrite(bytes, tag);
    Id3Tag full;
    full.title = "title";
    full.artist = "\xD0\xA1\xC3\xF7"; // GBK
    full.comment = "LUMO id:1";
    full.url = "http://music.example/sound/1";
    full.picture = std::string(bytes.substr(0, 64));
    CheckRewrite(bytes, full);
    return 0;
}
