#include "platform/system/DesktopEntry.h"

#include <QString>

#include "platform/system/ReplaceFileAtomically.h"

namespace {

bool IsUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8() ==
           QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A value of type string: line breaks, tabs and backslashes are escaped.
std::string EscapeStringValue(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

} // namespace

std::string DesktopExecValue(std::string_view programPath)
{
    // Inside the quotes '"', '`', '$' and '\' take a backslash; the value's own string escaping
    // then doubles every backslash. A literal '%' is "%%", field codes being expanded last.
    std::string quoted = "\"";
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted.push_back('\\');
        if (c == '%')
            quoted.push_back('%');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return EscapeStringValue(quoted);
}

std::optional<std::string> DesktopEntryText(std::string_view name, std::string_view comment,
                                            std::string_view programPath, std::string_view icon)
{
    if (!IsUtf8(name) || !IsUtf8(comment) || !IsUtf8(programPath) || !IsUtf8(icon) ||
        programPath.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + EscapeStringValue(name) + "\n";
    text += "Comment=" + EscapeStringValue(comment) + "\n";
    text += "Exec=" + DesktopExecValue(programPath) + "\n";
    text += "Icon=" + EscapeStringValue(icon) + "\n";
    text += "Terminal=false\n";
    return text;
}

bool WriteDesktopEntry(const std::string& filePath, std::string_view text)
{
    // One writer a run, and a temporary left by the last one would lie on the desktop for good.
    RemoveStaleTemporaries(filePath);
    return ReplaceFileAtomically(filePath, text, 0755);
}
