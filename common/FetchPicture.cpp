/*
 * Fetches a picture's bytes through FetchWhilePumping under the picture cap.
 */
#include "common/FetchPicture.h"

#include "common/FetchWhilePumping.h"

std::string FetchPicture(const std::string& url)
{
    return FetchWhilePumping(url, PictureBodyCap);
}
