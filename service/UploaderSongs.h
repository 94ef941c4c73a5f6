#pragma once

#include <atomic>
#include <string>

#include "common/SharedValue.h"

// The songs one uploader has published, shown in the song list in place of the station's or
// chart's rows and played from there (FromUploaderList); fetched page by page.

// The uploader of the open view: the user id in decimal and the name, both from the opened row.
extern SharedValue<std::string> UploaderId;
extern SharedValue<std::string> UploaderName;

// The next page of the open view to fetch: 1 when it opens, one more after each page added.
extern std::atomic<int> UploaderPage;

// The song list menu's third item. "查看" opens the selected row's uploader's songs; "返回"
// rebuilds the station or chart list in play order. Needs a login. UI thread.
void ToggleUploaderView();

// Closes the uploader view against its pages still on the way: none of them is added after this.
// Called by everything that gives the song list other rows. Any thread.
void CloseUploaderView();
