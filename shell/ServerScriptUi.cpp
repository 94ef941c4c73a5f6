/*
 * Shows the server-script services' boxes and tooltip on screen, and can open a URL in the
 * browser. The update and notice boxes block until they are closed. OpenInBrowser posts its work
 * to the UI thread. The remote shut-down disables the player's and lists' controls, shows its
 * message and then exits.
 */
#include "shell/ServerScriptUi.h"

#include <vector>

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "common/UiThread.h"
#include "platform/system/Iconv.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "platform/toolkit/controls/SysButton.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "service/ChannelTiles.h"
#include "service/ListPageControls.h"
#include "shell/AppGlobals.h"
#include "shell/Exit.h"
#include "shell/MainWindowControls.h"
#include "shell/ServerScriptReplies.h"

bool AskToUpdate(const std::string& text)
{
    const std::vector<MessageBoxButton> buttons = {{1, "下次再说"}, {0, "更新版本"}};
    // Returns true only when the box returns button id 0, the "更新版本" button. Choosing "下次再说" gives
    // 1.
    return ShowToolkitMessageBox(MainHwnd.load(), text, 0, "检测到新版本", MessageBoxIcon::Information, buttons) == 0;
}

void OpenInBrowser(const std::string& url)
{
    // The URL comes from the network: only a web address may reach the desktop's opener.
    if (!IsBrowserUrl(url))
        return;
    // The script's text is in GBK, so it is converted to UTF-8 before QString reads it. StrictMode
    // rejects any URL that is not well formed.
    const QUrl target(QString::fromUtf8(ConvertEncoding(url, Encoding::Gbk, Encoding::Utf8)), QUrl::StrictMode);
    if (!target.isValid())
        return;
    // The QUrl is captured by value, because the lambda runs later on the UI thread, after this
    // worker call has returned.
    PostToUiThread([target] { QDesktopServices::openUrl(target); });
}

void SetReportTooltip(const std::string& text)
{
    SysButton button;
    // The Report caption button is reached through its handle. When the window has no such
    // control, the attach fails and the tooltip is left alone.
    if (!button.AttachHandle(MainWindow.GetCaptionControl(CaptionButton::Report)))
        return;
    button.Tips(text);
    // The temporary object lets go of the handle before it goes out of scope.
    button.DetachHandle();
}

void ShowNoticeBox(const std::string& text)
{
    ShowToolkitMessageBox(MainHwnd.load(), text, 0, "公告", MessageBoxIcon::None, {{0, "确认"}});
}

namespace {

// The controls the remote shut-down disables, in its order.
std::vector<BaseControl*> ShutDownControls()
{
    std::vector<BaseControl*> controls = {
        &NextSongButton,  &SongIdEdit,       &FetchByIdButton, &DownloadButton, &ListToggleButton, &DailyHotButton,
        &WeeklyHotButton, &MonthlyHotButton, &CollectionTab,   &SongListTab,    &LikesTab,         &CollectionList,
        &SongList,        &LikesList,        &SearchEdit,      &SearchButton,   &MoreResultsButton};
    // Adds channel tiles 1 to 10, for 17 + 10 + 2 = 29 controls in all.
    for (int i = 1; i <= 10; ++i)
        controls.push_back(&ChannelTiles[i]);
    controls.push_back(&PrevPageButton);
    controls.push_back(&NextPageButton);
    return controls;
}

} // namespace

void ShutDownByScript(const std::string& text)
{
    // The controls are disabled before the box appears, so nothing can be started while it waits
    // to be closed.
    for (BaseControl* control : ShutDownControls())
        control->Disable(true);
    ShowToolkitMessageBox(MainHwnd.load(), text, 0, "sorry!!", MessageBoxIcon::None, {{0, "确认"}});
    ExitProgram();
}
