#pragma once

#include <atomic>
#include <string>

#include "common/SharedValue.h"

// Searching the service's songs by keyword from the search row above the likes list: each
// search request fetches one page, which replaces the rows of LikesList.

// The page of the current search: 1 after "搜索", one more after each "下一页".
extern std::atomic<int> SearchPage;

// The keyword of the last "搜索" (GBK); "下一页" goes on with it, whatever the edit holds now.
extern SharedValue<std::string> SearchKeyword;

// Focus gained and lost on SearchEdit: while it has the focus, its text is emptied.
void OnSearchEditFocus();

// "搜索": the first page for the edit's text, on a worker. UI thread.
void StartSearch();

// "下一页": the next page of the last "搜索", on a worker. UI thread.
void SearchNextPage();
