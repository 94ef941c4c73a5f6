#pragma once

// The synchronisation of the likes and the local collection, both ways.

// Step 1 (on a worker): every song of the likes list, as the list was when it began, gets into
// the collection with its liked mark (a row of the same song is marked); saves the collection
// and starts step 2 on a new worker.
void MergeLikesIntoCollection();

// Step 2 (on a worker): likes every unmarked collection row on the service, then shows the
// counts in the box "同步完毕" and reloads the likes.
void UploadCollectionLikes();
