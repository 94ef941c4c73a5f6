/*
 * Maps a parsed reply's "state" to ApiState in two ways and builds dotted paths into its song and
 * bullet-comment arrays. All values stay text, as GetText returns them.
 */
#include "service/MusicApiReply.h"

#include "common/JsonReader.h"
#include "common/TextUtils.h"

const char* const SongsPath = "result.data";
const char* const LikedSongsPath = "result.sounds";

// Unlike StateAsText, a text such as "01" counts as accepted here, because only its leading number
// is compared.
ApiState StateAsNumber(const JsonReader& reply)
{
    // The leading whole number of the text, 0 when there is none (a missing "state" too).
    switch (SettingTextToInt(reply.GetText("state"))) {
    case 1: return ApiState::Accepted;
    case 0: return ApiState::Refused;
    default: return ApiState::Neither;
    }
}

ApiState StateAsText(const JsonReader& reply)
{
    const std::string state = reply.GetText("state");
    if (state == "1")
        return ApiState::Accepted;
    if (state == "0")
        return ApiState::Refused;
    return ApiState::Neither;
}

std::string ServiceMessage(const JsonReader& reply)
{
    return reply.GetText("message");
}

std::string ServiceErrorMessage(const JsonReader& reply)
{
    return reply.GetText("error.message");
}

ApiSong ReadApiSong(const JsonReader& reply, const std::string& arrayPath, int index)
{
    // For arrayPath "result.sounds" and index 3 the prefix is "result.sounds[3].", so the
    // uploader's name is read at "result.sounds[3].user.name".
    const std::string at = arrayPath + "[" + std::to_string(index) + "].";
    // Both uploader id forms are read on every call, because the reply kinds name that member
    // differently.
    return ApiSong{reply.GetText(at + "id"),        reply.GetText(at + "name"),    reply.GetText(at + "source"),
                   reply.GetText(at + "user.name"), reply.GetText(at + "user.id"), reply.GetText(at + "user_id"),
                   reply.GetText(at + "pic"),       reply.GetText(at + "pic_100")};
}

ApiBulletComment ReadBulletComment(const JsonReader& reply, int index)
{
    // The bullet-comment array sits at the same "result.data" path as the song lists.
    const std::string at = std::string(SongsPath) + "[" + std::to_string(index) + "].";
    return ApiBulletComment{reply.GetText(at + "user.avatar_50"), reply.GetText(at + "user.name"),
                            reply.GetText(at + "content")};
}
