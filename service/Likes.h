#pragma once

// Fills LikesList again from the first page of the listener's likes.
void ReloadLikes();
