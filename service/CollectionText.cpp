#include "service/CollectionText.h"

#include "common/TextUtils.h"

const char* const CollectionSeparator = "-这是分隔符-";

namespace {

constexpr std::string_view LineEnd = "\r\n";

// The field as it may stand in a line. A broken-up separator can join its neighbours into a new
// one ("--这是分隔符--"), so the step repeats until none is left; each step removes one.
std::string LineField(std::string_view field)
{
    std::string text = ReplaceText(ReplaceText(field, "\r", " "), "\n", " ");
    const std::string brokenUp = "-这是分隔符 -";
    while (FindText(text, CollectionSeparator) > 0)
        text = ReplaceText(text, CollectionSeparator, brokenUp);
    // A lead byte with nothing after it would take the separator's first byte as its second
    // when the line is read back, and the fields would shift: it becomes "?".
    size_t i = 0;
    while (i + 1 < text.size())
        i += static_cast<unsigned char>(text[i]) >= 0x81 && static_cast<unsigned char>(text[i]) <= 0xFE ? 2 : 1;
    if (i + 1 == text.size() && static_cast<unsigned char>(text[i]) >= 0x81 &&
        static_cast<unsigned char>(text[i]) <= 0xFE)
        text[i] = '?';
    return text;
}

} // namespace

std::string CollectionFileText(const std::vector<SongRow>& rows)
{
    std::string text;
    for (const SongRow& row : rows) {
        text += LineField(row.sourceUrl);
        text += CollectionSeparator;
        text += LineField(row.name);
        text += CollectionSeparator;
        text += LineField(row.uploader);
        text += CollectionSeparator;
        text += LineField(row.songId);
        text += LineEnd;
    }
    return text;
}

std::vector<SongRow> ParseCollectionFile(std::string_view bytes, bool* refusedRows)
{
    std::vector<SongRow> rows;
    if (refusedRows)
        *refusedRows = false;
    // Line by line: the lines are never all held at once.
    std::string_view rest = BytesToText(bytes);
    while (!rest.empty()) {
        const size_t end = rest.find(LineEnd);
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + LineEnd.size());
        if (line.empty())
            continue;
        if (rows.size() == MostCollectionRows) {
            if (refusedRows)
                *refusedRows = true;
            break;
        }
        std::vector<std::string> fields = SplitText(line, CollectionSeparator, 4);
        fields.resize(4);
        SongRow row;
        row.sourceUrl = fields[0];
        row.name = fields[1];
        row.uploader = fields[2];
        row.songId = fields[3];
        rows.push_back(std::move(row));
    }
    return rows;
}
