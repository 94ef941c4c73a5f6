#include <ios>
#include <stdexcept>
#include <thread>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>
#include <gtest/gtest.h>

#include "platform/toolkit/controls/Button.h"
#include "platform/toolkit/controls/Edit.h"
#include "platform/toolkit/controls/GroupBox.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/controls/ListBox.h"
#include "platform/toolkit/controls/Page.h"
#include "platform/toolkit/controls/ScrollBar.h"
#include "platform/toolkit/controls/ThunderButton.h"
#include "platform/toolkit/look/ToArgb.h"
#include "platform/toolkit/ToolkitThread.h"
#include "tests/support/ControlOnHost.h"
#include "tests/support/EventGapWatch.h"
#include "tests/support/PaintWatch.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/ToolkitHost.h"
#include "tests/support/Wait.h"

namespace {

TEST(ToArgb, TurnsColorrefIntoArgb)
{
    EXPECT_EQ(ToArgb(0xFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(ToArgb(0x00FFFF), 0xFFFFFF00u);
    EXPECT_EQ(ToArgb(0xFF8800), 0xFF0088FFu);
    EXPECT_EQ(ToArgb(0x808080, 90), 0x5A808080u);
}

// Workers create and change controls; reads never wait for the UI thread and the
// widget catches up on it.
TEST(ToolkitControls, WorkersChangeControlsThroughTheirState)
{
    ToolkitHost host;
    Page page;
    ASSERT_TRUE(page.Create(host.window, 0, 40, 380, 200));
    ThunderButton button;
    Label label;
    std::thread([&] {
        button.Create(page, 10, 10, 60, 30, "下载");
        button.Disable(true);
        label.Create(page, 10, 50, 120, 20, "「lumo流萤」");
        label.Text("颠覆你的听觉体验");
        EXPECT_EQ(label.Text(), "颠覆你的听觉体验");
        EXPECT_TRUE(button.Disable());
    }).join();
    ASSERT_TRUE(WaitUntil([&] { return IsBuilt(button) && IsBuilt(label); }));
    EXPECT_EQ(Place(button).text, QStringLiteral("下载"));
    EXPECT_FALSE(Place(button).enabled);
    EXPECT_EQ(Place(label).rect, QRect(10, 50, 120, 20).translated(0, 40)) << "drawn inside the page";

    std::thread([&] {
        button.Text("成功");
        button.Disable(false);
        page.Hide();
    }).join();
    const EngineHandle buttonHandle = button.GetHandle();
    EXPECT_TRUE(WaitUntil([&] { return Place(button).text == QStringLiteral("成功") && Place(button).enabled; }));
    EXPECT_TRUE(WaitUntil([&] { return !IsShown(page); }));
    EXPECT_FALSE(IsShown(button)) << "a control of a hidden page does not show";

    // A destroyed parent takes its children along.
    page.Destroy();
    EXPECT_EQ(page.GetHandle(), 0);
    EXPECT_EQ(button.GetHandle(), 0);
    EXPECT_TRUE(WaitUntil([&] { return PlaceOf(buttonHandle).host == nullptr; }));
}

// Outside texts show as typed, markup included.
TEST(ToolkitControls, OutsideTextsArePlainText)
{
    ToolkitHost host;
    Edit edit;
    edit.Create(host.window, 10, 40, 200, 25, "<b>name</b> & <i>");
    edit.Tips("<b>bold</b>\r\nline two");
    EXPECT_EQ(qobject_cast<QLineEdit*>(edit.Widget())->text(), QStringLiteral("<b>name</b> & <i>"));
    QTextDocument tip;
    tip.setHtml(edit.Widget()->toolTip());
    EXPECT_EQ(tip.toPlainText(), QStringLiteral("<b>bold</b>\nline two"));
}

// Outside text of any length: a label as wide as a long text is painted without a picture of
// its whole size (a million pixels wide would be 120 MB), and a tooltip shows a screenful.
TEST(ToolkitControls, HugeLabelsAndTooltipsStayWithinAFewMegabytes)
{
    ToolkitHost host;
    Label label;
    const std::string text(400000, 'x');
    const long growth = PeakGrowthMb([&] {
        label.Create(host.window, 0, 40, 1000000, 30, text);
        label.Tips(text + "\n" + text);
        ASSERT_TRUE(IsBuilt(label));
        Place(label).host->repaint();
        PumpFor(50);
    });
    EXPECT_LT(growth, 24) << "MB";
    QTextDocument tip;
    tip.setHtml(Place(label).toolTip);
    const QString shown = tip.toPlainText();
    EXPECT_EQ(shown.size(), 1001);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}

// A handler that lets an exception escape (a library's, the program's own parts throw none)
// is said on standard error; the window goes on answering.
TEST(ToolkitControls, AnExceptionInAHandlerIsToldAndTheWindowGoesOn)
{
    ToolkitHost host;
    Button button;
    button.Create(host.window, 10, 40, 80, 30, "ok");
    int clicks = 0;
    button.BindClick([&]() -> int {
        ++clicks;
        throw std::ios_base::failure("a folder in place of a file");
    });
    ASSERT_TRUE(WaitUntil([&] { return IsShown(button); }));
    testing::internal::CaptureStderr();
    ClickControl(button);
    bool posted = false;
    PostToToolkit([] { throw std::runtime_error("from a posted call"); });
    PostToToolkit([&] { posted = true; });
    EXPECT_TRUE(WaitUntil([&] { return posted; }));
    ClickControl(button);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(clicks, 2);
    EXPECT_NE(told.find("lumo: an event handler ended on an error: a folder in place of a file"), std::string::npos)
        << told;
    EXPECT_NE(told.find("from a posted call"), std::string::npos) << told;
}

// The song-id edit: digits only, at most 8, typed text readable as GBK; focus events.
TEST(ToolkitControls, EditTakesDigitsUpToItsLimitAndReportsFocus)
{
    ToolkitHost host;
    Edit edit;
    edit.Create(host.window, 10, 40, 60, 25, "音乐ID",
                {.crText = ToArgb(0x808080), .LimitLen = 8, .InputType = EditInputType::Digits});
    int gained = 0, lost = 0;
    edit.BindSetFocus([&] {
        ++gained;
        edit.Text("");
        edit.TextColor(ToArgb(0));
        return 0;
    });
    edit.BindKillFocus([&] { return ++lost, 0; });
    auto* line = qobject_cast<QLineEdit*>(edit.Widget());
    EXPECT_EQ(line->text(), QStringLiteral("音乐ID"));
    host.window.Widget()->activateWindow();
    edit.SetFocus();
    EXPECT_TRUE(WaitUntil([&] { return gained == 1; }));
    QTest::keyClicks(line, QStringLiteral("12a34567890"));
    EXPECT_EQ(edit.Text(), "12345678");
    edit.KillFocus();
    EXPECT_TRUE(WaitUntil([&] { return lost == 1; }));
    EXPECT_FALSE(edit.HasFocus());
}

namespace {

// A list with the song lists' five columns, the first hidden.
void CreateSongList(ToolkitHost& host, ListBox& list)
{
    list.Create(host.window, 1, 40, 370, 200);
    for (auto [title, width] : {std::pair{"", 0}, {"编号", 45}, {"歌曲名称", 180}, {"上传用户", 80}, {"歌曲id", 60}})
        list.InsertColumn(title, width);
}

} // namespace

// Rows live in the control: numbers, cells, integers and the selection, from any thread.
TEST(ToolkitControls, ListBoxKeepsRowsAndCells)
{
    ToolkitHost host;
    ListBox list;
    CreateSongList(host, list);
    std::thread([&] {
        for (int k = 1; k <= 3; ++k) {
            const int row = list.InsertRow();
            EXPECT_EQ(row, k);
            list.SetCellText(row, 2, std::to_string(row));
            list.SetCellText(row, 3, "歌" + std::to_string(row));
            list.SetRowData(row, 100 + row);
        }
    }).join();
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.GetCellText(2, 3), "歌2");
    EXPECT_EQ(list.GetCellText(9, 3), "");
    EXPECT_EQ(list.GetCellText(2, 9), "");
    EXPECT_EQ(list.GetRowData(3), 103);
    EXPECT_EQ(list.SelectedRow(), 0);

    list.SelectedRow(3);
    EXPECT_TRUE(list.DeleteRow(1));
    EXPECT_EQ(list.SelectedRow(), 2) << "the selection follows its row";
    EXPECT_EQ(list.GetCellText(1, 2), "2") << "a row keeps its number cell";
    EXPECT_FALSE(list.DeleteRow(5));

    auto* view = qobject_cast<QTreeView*>(list.Widget());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return view->model()->rowCount() == 2; }));
    EXPECT_TRUE(view->isColumnHidden(0));
    EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("歌曲名称"));
    EXPECT_EQ(view->currentIndex().row(), 1);

    // A click selects; a double click reports.
    int doubles = 0;
    list.BindDblClick([&] { return ++doubles, 0; });
    const QRect first = view->visualRect(view->model()->index(0, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(list.SelectedRow(), 1);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(doubles, 1);

    list.ClearRows();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.SelectedRow(), 0);
}

// A list of 100,000 rows fills from a worker and changes without the window's thread pausing:
// the view reads the rows it shows, never a copy of them all.
TEST(ToolkitControls, AHundredThousandRowsFillAndChangeWithoutAPause)
{
    ToolkitHost host;
    ListBox list;
    CreateSongList(host, list);
    auto* view = qobject_cast<QTreeView*>(list.Widget());
    ASSERT_NE(view, nullptr);
    constexpr int Rows = 100000;
    const auto row = [](int n) {
        const std::string number = std::to_string(n);
        return std::vector<std::string>{"http://127.0.0.1/" + number + ".mp3", number, "歌" + number, "someone",
                                        number};
    };
    // As the program's workers fill a list: row by row, each one drawn.
    const auto fill = [&] {
        std::thread filler([&] {
            for (int n = 1; n <= Rows; ++n) {
                list.InsertRow(row(n));
                list.Redraw();
            }
        });
        EXPECT_TRUE(WaitUntil([&] { return view->model()->rowCount() == Rows; }, 60000));
        filler.join();
    };
    const EventGapWatch watch;
    fill();
    EXPECT_EQ(view->model()->data(view->model()->index(Rows - 1, 2)).toString(), QStringLiteral("歌100000"));

    // Changes in the middle, at the end, a selection and the whole list emptied and filled again.
    list.SelectedRow(Rows / 2);
    list.SetCellText(Rows / 2, 3, "改");
    EXPECT_TRUE(list.DeleteRow(1));
    EXPECT_EQ(list.InsertRow(row(0), 1), 1);
    EXPECT_TRUE(WaitUntil([&] { return view->currentIndex().row() == Rows / 2 - 1; }, 10000));
    EXPECT_EQ(view->model()->data(view->model()->index(Rows / 2 - 1, 2)).toString(), QStringLiteral("改"));
    EXPECT_EQ(view->model()->data(view->model()->index(0, 1)).toString(), QStringLiteral("0"));
    list.ClearRows();
    EXPECT_TRUE(WaitUntil([&] { return view->model()->rowCount() == 0; }, 10000));
    fill();
    PumpFor(100);

    // Cells changed one after another on the window's thread, each applied at once: each costs
    // the view a repaint of the rows it shows, not a walk over all of them.
    view->scrollToTop();
    PumpFor(50);
    PaintWatch paints(view->viewport());
    for (int n = 1; n <= 50; ++n)
        list.SetCellText(n, 3, "新" + std::to_string(n));
    EXPECT_TRUE(WaitUntil([&] { return !paints.painted.isEmpty(); }, 2000)) << "the changed rows were not repainted";
    EXPECT_EQ(view->model()->data(view->model()->index(0, 2)).toString(), QStringLiteral("新1"));
    EXPECT_LT(watch.LongestRunMs(), EventGapWatch::MostRunMs)
        << "the window's thread worked that long without an event";
    EXPECT_LT(watch.LongestGapMs(), EventGapWatch::BoundMs) << "the window's thread paused";
}

// The volume bar: position within its range, released value readable in the handler.
TEST(ToolkitControls, ScrollBarPositionFollowsTheDrag)
{
    ToolkitHost host;
    ScrollBar bar;
    bar.Create(host.window, 20, 60, 110, 10, {.MinPos = 0, .MaxPos = 100, .ViewPos = 10, .bFlags = 1});
    bar.Pos(35);
    EXPECT_EQ(bar.Pos(), 35);
    bar.Pos(140);
    EXPECT_EQ(bar.Pos(), 100);
    int released = -1;
    bar.BindLButtonUp([&] { return released = bar.Pos(), 0; });
    SendMouseTo(bar, QEvent::MouseButtonPress, {5, 5});
    SendMouseTo(bar, QEvent::MouseMove, {55, 5}, Qt::NoButton, Qt::LeftButton);
    SendMouseTo(bar, QEvent::MouseButtonRelease, {55, 5});
    EXPECT_EQ(released, 50);
}

} // namespace

namespace {

// A child made on the UI thread while its parent's build is still queued from a
// worker comes up with the parent.
TEST(ToolkitControls, ChildOfAParentStillBeingBuiltComesUp)
{
    ToolkitHost host;
    Page strip;
    std::thread([&] { strip.Create(host.window, 0, 40, 300, 100); }).join();
    EXPECT_FALSE(IsBuilt(strip));
    Label name;
    name.Create(strip, 5, 0, 60, 30, "名字");
    EXPECT_TRUE(WaitUntil([&] { return IsBuilt(name); }));
    EXPECT_TRUE(IsBuilt(strip));
    EXPECT_EQ(Place(name).rect, QRect(5, 40, 60, 30)) << "inside the strip";
}

} // namespace
