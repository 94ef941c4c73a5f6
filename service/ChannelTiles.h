#pragma once

#include "common/NewObj.h"
#include "platform/toolkit/controls/Label.h"

// The channel page's tiles and their name labels, numbered 1 to 10 (element 0 is not used).
// Made again for every page that arrives with channels; a tile's Flags hold its channel id,
// its tip and its label the channel name.
extern NewObj ChannelTiles[11];
extern Label ChannelTileLabels[11];
