#include "common/JsonReader.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "common/TextUtils.h"
#include "platform/system/Iconv.h"

using nlohmann::json;

namespace {

bool IsLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

bool IsTrail(unsigned char c)
{
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

bool IsAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Names and answers are mostly ASCII, the same in both encodings.
std::string Recode(std::string_view text, Encoding from, Encoding to)
{
    return IsAscii(text) ? std::string(text) : ConvertEncoding(text, from, to);
}

// GBK reply text as UTF-8 for the parser. A lead byte without a proper second byte is a
// character of its own ("?"), so the byte after it (a quote, say) keeps its meaning.
std::string ReplyToUtf8(std::string_view text)
{
    std::string gbk(text);
    for (size_t i = 0; i < gbk.size(); ++i) {
        if (!IsLead(static_cast<unsigned char>(gbk[i])))
            continue;
        if (i + 1 < gbk.size() && IsTrail(static_cast<unsigned char>(gbk[i + 1])))
            ++i;
        else
            gbk[i] = '?';
    }
    return ConvertEncoding(gbk, Encoding::Gbk, Encoding::Utf8);
}

int Hex4(std::string_view s, size_t at)
{
    if (at + 4 > s.size())
        return -1;
    int v = 0;
    for (size_t k = at; k < at + 4; ++k) {
        char c = s[k];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// The parser refuses a \u escape of half a surrogate pair; such a character is one GBK
// cannot hold anyway, so it becomes "?" like any other.
void ReplaceLoneSurrogates(std::string& s)
{
    bool inString = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') {
            inString = !inString;
            continue;
        }
        if (!inString || s[i] != '\\')
            continue;
        if (i + 1 >= s.size() || s[i + 1] != 'u') {
            ++i; // the escaped character
            continue;
        }
        int v = Hex4(s, i + 2);
        if (v < 0)
            continue; // the parser rejects it
        if (v >= 0xD800 && v <= 0xDBFF && i + 8 <= s.size() && s.compare(i + 6, 2, "\\u") == 0) {
            int low = Hex4(s, i + 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 11;
                continue;
            }
        }
        if (v >= 0xD800 && v <= 0xDFFF)
            s.replace(i + 2, 4, "003F");
        i += 5;
    }
}

// A number as the program has always written it: integers below 10^15 whole, anything
// else with 15 significant digits, shortest form, "E" exponents.
std::string NumberText(double v)
{
    char buffer[64];
    std::to_chars_result r{};
    if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::floor(v))
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(v));
    else
        r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
    std::string text(buffer, r.ptr);
    for (char& c : text) {
        if (c == 'e')
            c = 'E';
    }
    return text;
}

// No reply of the service nests anywhere near this deep; a deeper one is refused before the
// parser builds it (a reply nested 100,000 levels took half a gigabyte).
constexpr int MaxNesting = 256;

// Every value and member of the parsed document costs about a hundred bytes, whatever its text
// (an empty object, "{}," is three bytes): the largest list page holds a few thousand; a reply
// with more is refused before it is built, so that no reply can cost more than about 50 MB
// beside its text ("[{},{},...]" of 32 MiB took 951 MB).
constexpr long MaxValues = 500000;

// Whether the document would nest deeper, or hold more values, than any reply needs. Each
// value after the first in an array, each member of an object and each array or object is
// counted: the commas, colons and opening brackets outside strings.
bool CostsTooMuch(std::string_view text)
{
    int depth = 0;
    long values = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxNesting || ++values > MaxValues)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' || c == ':') {
            if (++values > MaxValues)
                return true;
        }
    }
    return false;
}

// The value the path leads to, nullptr when it leads nowhere.
const json* Follow(const json* node, std::string_view path)
{
    size_t i = 0;
    bool nameNext = path.empty() || path[0] != '[';
    while (node) {
        if (!nameNext) {
            size_t j = i + 1;
            size_t index = 0;
            while (j < path.size() && path[j] >= '0' && path[j] <= '9') {
                if (index > 100000000)
                    return nullptr;
                index = index * 10 + static_cast<size_t>(path[j] - '0');
                ++j;
            }
            bool closed = j > i + 1 && j < path.size() && path[j] == ']';
            if (!closed || !node->is_array() || index >= node->size())
                return nullptr;
            // at() checks the bound once more: a slip in the line above throws in any build
            // rather than reading past the end of the list.
            node = &node->at(index);
            i = j + 1;
        } else {
            size_t j = i;
            while (j < path.size() && path[j] != '.' && path[j] != '[')
                j += IsLead(static_cast<unsigned char>(path[j])) ? 2 : 1;
            j = std::min(j, path.size());
            if (!node->is_object())
                return nullptr;
            auto found = node->find(Recode(path.substr(i, j - i), Encoding::Gbk, Encoding::Utf8));
            if (found == node->end())
                return nullptr;
            node = &*found;
            i = j;
        }
        if (i >= path.size())
            return node;
        if (path[i] == '.') {
            ++i;
            nameNext = true;
        } else if (path[i] == '[') {
            nameNext = false;
        } else {
            return nullptr; // a name straight after an index
        }
    }
    return nullptr;
}

} // namespace

JsonReader::JsonReader() : m_document(std::make_unique<json>(json::object()))
{
}

JsonReader::~JsonReader() = default;
JsonReader::JsonReader(JsonReader&&) noexcept = default;
JsonReader& JsonReader::operator=(JsonReader&&) noexcept = default;

void JsonReader::Init()
{
    m_document = std::make_unique<json>(json::object());
}

bool JsonReader::Parse(std::string_view text)
{
    m_document.reset();
    std::string utf8 = ReplyToUtf8(BytesToText(text));
    if (CostsTooMuch(utf8))
        return false;
    ReplaceLoneSurrogates(utf8);
    json value = json::parse(utf8, nullptr, false);
    if (value.is_discarded() || value.is_null())
        return false;
    m_document = std::make_unique<json>(std::move(value));
    return true;
}

std::string JsonReader::GetText(std::string_view path) const
{
    path = BytesToText(path);
    if (path.empty() || !m_document)
        return {};
    const json* value = Follow(m_document.get(), path);
    if (!value)
        return {};
    switch (value->type()) {
    case json::value_t::string:
        return std::string(BytesToText(Recode(value->get_ref<const std::string&>(), Encoding::Utf8, Encoding::Gbk)));
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return NumberText(value->get<double>());
    case json::value_t::boolean: return value->get<bool>() ? "-1" : "0";
    default: return {};
    }
}

int JsonReader::Count(std::string_view path) const
{
    path = BytesToText(path);
    if (!m_document)
        return 0;
    const json* value = path.empty() ? m_document.get() : Follow(m_document.get(), path);
    if (!value || !(value->is_object() || value->is_array()))
        return 0;
    return static_cast<int>(value->size());
}

void JsonReader::Free()
{
    m_document.reset();
}

void InitJsonReader(JsonReader& reader)
{
    reader.Init();
}
