#pragma once

#include <string>

#include "service/MusicApiRequests.h"

// The three hot charts of the web host: each lists its songs in the chart's order, becomes the
// play source and plays its first song at once.

// Loads the chart and plays its first song; a chart that does not load is tried again up to
// three times, a second apart, then "获取数据失败" shows and its button is enabled again. Another
// song or source chosen meanwhile ends the attempts. Runs on a worker; never waited for.
void LoadHotRanking(ChartPeriod period);

// The click of a chart's button: starts LoadHotRanking for it on a worker. UI thread.
void StartHotRanking(ChartPeriod period);

// The raw chart reply (GBK) in the play list's shape, the songs under "result.data": only the
// keys "lists" and the period word are renamed, never a title or URL. The reply as it is when
// it is not a JSON object.
std::string ChartAsPlaylist(const std::string& reply, ChartPeriod period);
