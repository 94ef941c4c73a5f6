#include "service/MusicApiWire.h"

#include "common/Encodings.h"
#include "shell/Deployment.h"

const char* const MobileUserAgentLine =
    "User-Agent: lumo ios 3.6 20151030;(Mozilla/5.0 (Linux; Android 4.4.4; en-us; Nexus 5 Build/JOP40D) "
    "AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2307.2 Mobile Safari/537.36)";

bool IsDecimalId(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Percent-encoded rather than sent as typed: a raw "&" or "=" in a password would cut its field
// short, the service would read another password, and such an account could never log in. The
// service reads its forms as UTF-8.
std::string EncodeFormValue(const std::string& text)
{
    return UrlEncode(text, true, true);
}

std::string EncodeKeyword(const std::string& text)
{
    return UrlEncode(GbkToUtf8(text));
}

std::string ApiUrl(const std::string& path)
{
    return DeploymentUrl(ApiHost(), path);
}

std::string WebUrl(const std::string& path)
{
    return DeploymentUrl(WebHost(), path);
}
