/*
 * Keeps the program's shared cookie texts. It merges a reply's cookie pairs into a stored text and
 * counts, per text, how often that text was replaced as a whole. The count lets a reply to a
 * request sent before a login or logout stay out of the new session. ReadCookieTextToSend records
 * the count with the text under CookieLock(), and MergeCookiesIfNotReplaced compares it later
 * while the caller holds that lock.
 */
#include "common/Cookies.h"

#include "common/TextUtils.h"

#include <unordered_map>

namespace {

// How many times StoreCookieText has replaced each shared text, under CookieLock(). Only texts
// given to StoreCookieText are counted: the program's two sessions (and a test's own).
std::unordered_map<const std::string*, std::uint64_t>& Replacements()
{
    // Keyed by the shared string's address, so each count belongs to one stored variable, not to
    // its contents.
    static std::unordered_map<const std::string*, std::uint64_t> counts;
    return counts;
}

std::uint64_t ReplacementsOf(const std::string& shared)
{
    const auto found = Replacements().find(&shared);
    // A text never stored has the count 0, the same as a CookieTextRead's default.
    return found == Replacements().end() ? 0 : found->second;
}

// Drops every space and full-width space, wherever it stands.
std::string WithoutSpaces(std::string_view text)
{
    return ReplaceText(ReplaceText(text, " ", ""), "\xA1\xA1", "");
}

} // namespace

std::string MergeCookies(std::string& cookies, std::string& replyCookies)
{
    cookies = WithoutSpaces(cookies);
    replyCookies = WithoutSpaces(replyCookies);

    // Reply pairs go first, so they win over old ones of the same name. Old "a=1;b=2" and reply
    // "b=3;c=deleted" give [b=3, c=deleted, a=1], then "b=3; a=1" once the deleted pair is
    // dropped; the reply's c also keeps any old c out.
    std::vector<std::string> merged = SplitText(replyCookies, ";");
    for (std::string& pair : SplitText(cookies, ";")) {
        if (!CookieListHasName(merged, CookieName(pair)))
            merged.push_back(std::move(pair));
    }

    static constexpr std::string_view deleted = "=deleted";
    std::string joined;
    for (const std::string& pair : merged) {
        bool isDeleted =
            pair.size() >= deleted.size() && pair.compare(pair.size() - deleted.size(), deleted.size(), deleted) == 0;
        if (!isDeleted)
            joined += pair + "; ";
    }
    // Cuts the last "; " separator.
    if (!joined.empty())
        joined.resize(joined.size() - 2);

    cookies = RemoveDuplicateItems(joined, "; ");
    return cookies;
}

std::string CookieName(std::string_view pair)
{
    int eq = FindText(pair, "=");
    return TrimText(eq < 0 ? pair : pair.substr(0, static_cast<size_t>(eq - 1)));
}

bool CookieListHasName(const std::vector<std::string>& pairs, std::string_view name)
{
    for (const std::string& pair : pairs) {
        if (CookieName(pair) == name)
            return true;
    }
    return false;
}

std::string RemoveDuplicateItems(std::string_view text, std::string_view separator)
{
    std::vector<std::string> kept;
    for (std::string& piece : SplitText(text, separator)) {
        if (FindTextInArray(kept, piece) == -1)
            kept.push_back(std::move(piece));
    }
    std::string joined;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += kept[i];
    }
    return joined;
}

int FindTextInArray(const std::vector<std::string>& texts, std::string_view text)
{
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

std::mutex& CookieLock()
{
    static std::mutex lock;
    return lock;
}

std::string ReadCookieText(const std::string& shared)
{
    std::lock_guard guard(CookieLock());
    return shared;
}

void StoreCookieText(std::string& shared, std::string_view text)
{
    std::lock_guard guard(CookieLock());
    shared = text;
    ++Replacements()[&shared];
}

CookieTextRead ReadCookieTextToSend(const std::string& shared)
{
    std::lock_guard guard(CookieLock());
    return {shared, ReplacementsOf(shared)};
}

void MergeCookiesIfNotReplaced(std::string& shared, std::string& replyCookies, const CookieTextRead& read)
{
    // Takes no lock itself: CookieLock() is a plain std::mutex that the caller already holds. For
    // example, a request reads count 3, then a logout stores the empty text (count 4), so the
    // reply's cookies are not merged.
    if (ReplacementsOf(shared) == read.replacements)
        MergeCookies(shared, replyCookies);
}
