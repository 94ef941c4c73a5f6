#include "shell/ServerScriptUi.h"

// Until the toolkit lands these show nothing.

bool AskToUpdate(const std::string&)
{
    return false;
}

void OpenInBrowser(const std::string&)
{
}

void SetReportTooltip(const std::string&)
{
}

void ShowNoticeBox(const std::string&)
{
}

void ShutDownByScript(const std::string&)
{
}
