/*
 * Holds the definitions of the main window's controls declared in the header. These are global
 * objects with static lifetime, and BuildMainWindow creates each one on screen.
 */
#include "shell/MainWindowControls.h"

Page MainPages[7];
GroupBox PlayerPanel;

ThunderButton DailyHotButton;
ThunderButton WeeklyHotButton;
ThunderButton MonthlyHotButton;

Edit SongIdEdit;
ThunderButton FetchByIdButton;
ThunderButton ListToggleButton;
ThunderButton NextSongButton;
ThunderButton DownloadButton;

NewObj CoverImage;
Label TitleLabel;
Label StatusLabel;
huakuaitiao ProgressSlider;
ScrollBar VolumeBar;
Label TimeLabel;
ThunderButton CollectButton;
ThunderButton PlayPauseButton;

GroupBox InfoPanel;
NewObj InfoCover;
Label InfoTitleLabel;
Label InfoUploaderLabel;
Edit InfoDescEdit;

NewObj PrevPageButton;
Label PrevPageLabel;
NewObj NextPageButton;
Label NextPageLabel;
