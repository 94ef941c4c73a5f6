#pragma once

#include "common/NewObj.h"
#include "common/huakuaitiao.h"
#include "platform/toolkit/controls/Edit.h"
#include "platform/toolkit/controls/GroupBox.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/controls/Page.h"
#include "platform/toolkit/controls/ScrollBar.h"
#include "platform/toolkit/controls/ThunderButton.h"

// The controls of the main window. Built once by BuildMainWindow and never destroyed while
// the program runs; later code changes only their texts, pictures, places, visibility and
// disabled state.

// The six pages, numbered 1 to 6 as the program refers to them (element 0 is not used):
// 1 channels, 2 song information, 3 toolbar, 4 empty (inside page 1), 5 list page, 6 hot-chart tabs.
extern Page MainPages[7];

// The rounded, half-transparent box that holds the player controls.
extern GroupBox PlayerPanel;

// Hot-chart tabs (page 6).
extern ThunderButton DailyHotButton;
extern ThunderButton WeeklyHotButton;
extern ThunderButton MonthlyHotButton;

// Toolbar (page 3).
extern Edit SongIdEdit; // song id; its grey text "音乐ID" serves as the hint
extern ThunderButton FetchByIdButton;
extern ThunderButton ListToggleButton;
extern ThunderButton NextSongButton;
extern ThunderButton DownloadButton;

// Player panel.
extern NewObj CoverImage;
extern Label TitleLabel;
extern Label StatusLabel;
extern huakuaitiao ProgressSlider;
extern ScrollBar VolumeBar;
extern Label TimeLabel;
extern ThunderButton CollectButton;
extern ThunderButton PlayPauseButton;

// Song information page (page 2).
extern GroupBox InfoPanel;
extern NewObj InfoCover;
extern Label InfoTitleLabel;
extern Label InfoUploaderLabel;
extern Edit InfoDescEdit;

// Channel paging (page 1).
extern NewObj PrevPageButton;
extern Label PrevPageLabel;
extern NewObj NextPageButton;
extern Label NextPageLabel;
