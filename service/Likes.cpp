#include "service/Likes.h"

void ReloadLikes()
{
    // The likes pages are fetched here once the likes list is built.
}
