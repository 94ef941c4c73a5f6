/*
 * Gathers the name=value pairs set by a reply header block's Set-Cookie lines, one trimmed pair
 * for each CR LF line.
 */
#include "common/ReplyCookies.h"

#include "common/TextBetween.h"
#include "common/TextUtils.h"

namespace {

bool Contains(std::string_view text, std::string_view part)
{
    return FindText(text, part) > 0;
}

} // namespace

std::string ReplyCookiesOf(std::string_view block)
{
    std::string found;
    for (const std::string& piece : SplitText(block, "\r\n")) {
        if (!Contains(piece, "Set-Cookie"))
            continue;
        std::string taken;
        if (Contains(piece, ";")) {
            taken = TextBetween(piece, "Set-Cookie:", ";");
        } else {
            taken = ReplaceText(piece, "Set-Cookie:", "");
        }
        found += TrimText(taken) + "; ";
    }
    // Drops the last "; ": the lines "Set-Cookie: a=1; Path=/" and "Set-Cookie: b=2" give "a=1;
    // b=2".
    if (!found.empty())
        found.resize(found.size() - 2);
    return found;
}
