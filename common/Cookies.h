#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Merges the reply cookies into the cookie text: spaces removed from both (stored back),
// reply pairs first, old pairs whose name is not yet present after them, "=deleted" pairs
// and repeated pairs dropped. Stores the result into cookies and returns it.
std::string MergeCookies(std::string& cookies, std::string& replyCookies);

// The text before the first "=" of a cookie pair, trimmed; the whole pair trimmed without "=".
std::string CookieName(std::string_view pair);

// Whether some pair of the list has exactly this CookieName.
bool CookieListHasName(const std::vector<std::string>& pairs, std::string_view name);

// Splits at the separator, drops every piece equal to an earlier one, joins with the separator.
std::string RemoveDuplicateItems(std::string_view text, std::string_view separator);

// The 1-based index of the first element equal to the text, -1 when there is none.
int FindTextInArray(const std::vector<std::string>& texts, std::string_view text);

// The one lock that makes each read, merge and store of a shared cookie text one step.
std::mutex& CookieLock();

// Reads a shared cookie text (LoginCookie, RegisterCookie) under the cookie lock.
std::string ReadCookieText(const std::string& shared);

// Stores a shared cookie text under the cookie lock. This replaces the session it held (a login,
// a logout): requests that read it before then no longer merge their replies' cookies into it.
void StoreCookieText(std::string& shared, std::string_view text);

// A shared cookie text as a request reads it to send: the text, and how many times
// StoreCookieText had replaced it by then.
struct CookieTextRead
{
    std::string text;
    std::uint64_t replacements = 0;
};
CookieTextRead ReadCookieTextToSend(const std::string& shared);

// Merges a reply's cookies into a shared text, as MergeCookies does, unless StoreCookieText has
// replaced it since the request read it (a logout's empty session takes no cookies of a reply
// to the session before it). Call under CookieLock().
void MergeCookiesIfNotReplaced(std::string& shared, std::string& replyCookies, const CookieTextRead& read);
