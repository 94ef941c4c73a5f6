/*
 * Eleven elements each, so tiles index 1 to 10 directly.
 */
#include "service/ChannelTiles.h"

NewObj ChannelTiles[11];
Label ChannelTileLabels[11];
