#include "service/CollectionText.h"

#include "common/TextUtils.h"

const char* const CollectionSeparator = "-这是分隔符-";

namespace {

constexpr std::string_view LineEnd = "\r\n";

// A field that could not stand in a line as it is (one that holds a separator or a line break,
// or whose end would join the separator after it) is written with escapes, so that every field
// reads back as it was: the escape byte, then one letter for what it stands for. The escape byte
// is a control byte no name or URL of the service holds, so a field without it is read as it
// stands, and every other field is written byte for byte as it was: the file stays the plain
// text of four fields a line that other readers of it know.
constexpr char Escape = '\x1B';
struct EscapedByte
{
    char byte;
    char letter;
};
constexpr EscapedByte EscapedBytes[] = {{Escape, 'e'}, {'\r', 'r'}, {'\n', 'n'}, {'\0', '0'}, {'-', 'd'}};
// After a lone lead byte at the field's end: stands for nothing, but makes the pair the lead
// byte would otherwise make with the separator's first byte.
constexpr char LeadEndLetter = 'z';

std::string_view Separator()
{
    return CollectionSeparator;
}

// The separator but its last dash: a field ending in it joins the separator after it into one
// that starts inside the field ("UP-这是分隔符" + "-这是分隔符-"), and the line reads back shifted.
std::string_view SeparatorHead()
{
    return Separator().substr(0, Separator().size() - 1);
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool NeedsEscapes(std::string_view field)
{
    return field.find_first_of(std::string_view("\x1B\r\n\0", 4)) != std::string_view::npos ||
           field.find(Separator()) != std::string_view::npos || EndsWith(field, SeparatorHead()) ||
           EndsInHalfCharacter(field);
}

// The field as it stands in a line.
std::string LineField(std::string_view field)
{
    if (!NeedsEscapes(field))
        return std::string(field);
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // Only the dash that begins a separator (or the head of one at the end) is escaped: no
        // separator is left, and the rest of the field stays as it was.
        const bool separatorDash =
            c == '-' && (field.compare(i, Separator().size(), Separator()) == 0 || field.substr(i) == SeparatorHead());
        char letter = 0;
        for (const EscapedByte& e : EscapedBytes)
            if (e.byte == c && (c != '-' || separatorDash))
                letter = e.letter;
        if (letter) {
            text += Escape;
            text += letter;
        } else {
            text += c;
        }
    }
    if (EndsInHalfCharacter(text)) {
        text += Escape;
        text += LeadEndLetter;
    }
    return text;
}

// A field as it was written: the escapes undone. An escape byte with a letter that stands for
// nothing (a file changed by hand) is kept as it is.
std::string FieldOfLine(std::string_view text)
{
    if (text.find(Escape) == std::string_view::npos)
        return std::string(text);
    std::string field;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == Escape && i + 1 < text.size()) {
            const char letter = text[i + 1];
            if (letter == LeadEndLetter) {
                ++i;
                continue;
            }
            bool known = false;
            for (const EscapedByte& e : EscapedBytes)
                if (e.letter == letter) {
                    field += e.byte;
                    known = true;
                }
            if (known) {
                ++i;
                continue;
            }
        }
        field += text[i];
    }
    return field;
}

} // namespace

std::string CollectionFileText(const std::vector<SongRow>& rows)
{
    std::string text;
    for (const SongRow& row : rows)
        AppendCollectionLine(text, row);
    return text;
}

void AppendCollectionLine(std::string& text, const SongRow& row)
{
    text += LineField(row.sourceUrl);
    text += CollectionSeparator;
    text += LineField(row.name);
    text += CollectionSeparator;
    text += LineField(row.uploader);
    text += CollectionSeparator;
    text += LineField(row.songId);
    text += LineEnd;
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
        row.sourceUrl = FieldOfLine(fields[0]);
        row.name = FieldOfLine(fields[1]);
        row.uploader = FieldOfLine(fields[2]);
        row.songId = FieldOfLine(fields[3]);
        rows.push_back(std::move(row));
    }
    return rows;
}
