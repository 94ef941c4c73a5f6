// A collection file as a listener's disk holds it: read, written back, read again. Once written
// by the program, a file reads back as the same rows, field for field (its text is a fixed point).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "service/CollectionText.h"

namespace {

bool SameFields(const std::vector<SongRow>& a, const std::vector<SongRow>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].sourceUrl != b[i].sourceUrl || a[i].name != b[i].name || a[i].uploader != b[i].uploader ||
            a[i].songId != b[i].songId)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<SongRow> rows = ParseCollectionFile(bytes);
    const std::string written = CollectionFileText(rows);
    const std::vector<SongRow> back = ParseCollectionFile(written);
    if (!SameFields(back, rows) || CollectionFileText(back) != written)
        __builtin_trap();
    return 0;
}
