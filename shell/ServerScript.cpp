#include "shell/ServerScript.h"

#include <mutex>

#include "common/DelayPumping.h"
#include "common/TextUtils.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "shell/AppGlobals.h"
#include "shell/Deployment.h"
#include "shell/ServerScriptReplies.h"
#include "shell/ServerScriptUi.h"
#include "shell/ServerScriptWire.h"
#include "shell/Settings.h"
#include "shell/TimerNames.h"

const char* const AboutText = "LUMO流萤 3.6";

namespace {

constexpr int HeartbeatMs = 120000;

std::mutex stateLock;
std::string installIdText;
int adminCode = 0;
// The ids shown since the start, in the form of the list "信息编号".
std::string noticesShownThisRun;

bool AdminCodeMatches()
{
    const auto code = AdminStatisticsCode();
    std::lock_guard<std::mutex> hold(stateLock);
    return code && *code == adminCode;
}

// A notice is shown once per machine (the list "信息编号") and, should the list not
// be writable, still only once per run.
void ActOnNotice(const ScriptNotice& notice)
{
    if (!IsNoticeId(notice.id))
        return;
    {
        std::lock_guard<std::mutex> hold(stateLock);
        if (NoticeListHas(noticesShownThisRun, notice.id))
            return;
        noticesShownThisRun += notice.id + ",";
    }
    std::string list = ReadSetting("信息编号", "");
    if (NoticeListHas(list, notice.id))
        return;
    list += notice.id + ",";
    WriteSetting("信息编号", list);
    ShowNoticeBox(notice.text);
}

} // namespace

std::string InstallId()
{
    std::lock_guard<std::mutex> hold(stateLock);
    return installIdText;
}

void CheckForUpdate()
{
    if (const auto offer = ParseUpdateReply(RequestUpdateCheck())) {
        if (AskToUpdate(UpdateBoxText(*offer)))
            OpenInBrowser(offer->url);
    }

    const int code = SettingTextToInt(ReadSetting("管理员", "0"));
    // An id that could not have come from the script is asked for anew.
    std::string id = ReadSetting("uid", "");
    if (IsValidInstallId(id)) {
        SendStartPing(id);
    } else {
        EnsureSettingsFolder();
        id = InstallIdOfReply(RequestNewInstallId());
        WriteSetting("uid", id);
    }
    {
        std::lock_guard<std::mutex> hold(stateLock);
        adminCode = code;
        installIdText = id;
    }

    StartThread(RefreshServerStatus);
    DelayPumping(500);
    SetWindowTimer(MainHwnd.load(), HeartbeatTimer, HeartbeatMs, StartStatusThread);
}

void RefreshServerStatus()
{
    if (const auto tip = StatusTooltipText(RequestServerStatus(InstallId()), AdminCodeMatches()))
        SetReportTooltip(*tip);

    const auto notice = ParseNoticeReply(RequestNotice());
    if (!notice)
        return;
    if (notice->code == "2")
        ActOnNotice(*notice);
    else if (notice->code == "0")
        ShutDownByScript(notice->text);
}

void StartStatusThread()
{
    StartThread(RefreshServerStatus);
}
