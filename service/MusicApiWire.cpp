#include "service/MusicApiWire.h"

#include "platform/system/Iconv.h"
#include "shell/Deployment.h"

const char* const MobileUserAgentLine =
    "User-Agent: lumo ios 3.6 20151030;(Mozilla/5.0 (Linux; Android 4.4.4; en-us; Nexus 5 Build/JOP40D) "
    "AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2307.2 Mobile Safari/537.36)";

namespace {

std::string PercentEncode(const std::string& bytes, bool keepSafe)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        const bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          c == '-' || c == '.';
        if (keepSafe && safe) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

} // namespace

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

std::string EncodeFormValue(const std::string& text)
{
    return PercentEncode(ConvertEncoding(text, Encoding::Gbk, Encoding::Utf8), true);
}

std::string EncodeKeyword(const std::string& text)
{
    return PercentEncode(ConvertEncoding(text, Encoding::Gbk, Encoding::Utf8), false);
}

std::string ApiUrl(const std::string& path)
{
    return DeploymentUrl(ApiHost(), path);
}

std::string WebUrl(const std::string& path)
{
    return DeploymentUrl(WebHost(), path);
}
