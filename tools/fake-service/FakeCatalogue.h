#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The small, consistent music catalogue behind the fake music service and the
// fake server script: channels, songs, uploaders, accounts and their likes.
// Texts are UTF-8 (the remote side's own encoding). Media are named by number;
// the route modules turn them into URLs of the fake's media routes.

// The account every fresh catalogue has (phone number and password), and a phone number
// that is free to register.
extern const char* const FakeTestPhone;
extern const char* const FakeTestPassword;
extern const char* const FakeFreePhone;

struct FakeUser
{
    std::int64_t id = 0;
    std::string name;
};

struct FakeSong
{
    std::int64_t id = 0;
    std::string name;
    std::int64_t userId = 0;
    std::string info;
    std::int64_t createTime = 0; // Unix time
    int cover = 0;               // picture number
};

struct FakeChannel
{
    std::int64_t id = 0;
    std::string name;
    int picture = 0;
    std::vector<std::int64_t> songs;
};

struct FakeAccount
{
    std::string phone; // also the login name
    std::string password;
    std::int64_t userId = 0;
    std::string session;             // value of the session cookie handed out at login
    std::vector<std::int64_t> likes; // newest first
};

class FakeCatalogue
{
  public:
    // The one catalogue of the process, built on first use.
    static FakeCatalogue& Shared();

    // Channels per channel page and the number of pages.
    static constexpr int ChannelsPerPage = 10;
    int ChannelPageCount() const;
    // The channels of a page from 1; empty beyond the last page.
    std::vector<const FakeChannel*> ChannelPage(int page) const;
    const FakeChannel* Channel(std::int64_t id) const;

    const FakeSong* Song(std::int64_t id) const;
    const FakeUser* User(std::int64_t id) const;
    const std::vector<FakeSong>& Songs() const { return m_songs; }
    const std::vector<FakeUser>& Users() const { return m_users; }

    // The hot recommendation has pages 1 to 20 of 20 songs each.
    static constexpr int HotPages = 20;
    static constexpr int HotPageSize = 20;
    std::vector<const FakeSong*> HotPage(int page) const;

    // The first count songs of a chart ("daily", "weekly", "monthly"); empty for another word.
    std::vector<const FakeSong*> Chart(const std::string& period, int count) const;

    // An uploader with 21 songs (every twentieth song from the eighth, across the channels):
    // two full pages of ten and one song on a third.
    static constexpr std::int64_t NewcomerId = 5009;

    // Songs of an uploader, newest first.
    std::vector<const FakeSong*> SongsOf(std::int64_t userId) const;

    // Songs whose name holds the keyword (ASCII letter case ignored).
    std::vector<const FakeSong*> Search(const std::string& keyword) const;

    // Accounts. Copies, since the listener's likes change under the lock.
    std::optional<FakeAccount> AccountByLogin(const std::string& phone, const std::string& password) const;
    std::optional<FakeAccount> AccountBySession(const std::string& session) const;
    // Adds an account; false when the phone is taken.
    bool AddAccount(const std::string& phone, const std::string& password);
    // Likes or unlikes a song for the account of a session; false for an unknown session or song.
    bool SetLike(const std::string& session, std::int64_t songId, bool like);
    // Replaces the likes of the account with that phone (newest first); false for an unknown phone.
    bool SetLikes(const std::string& phone, std::vector<std::int64_t> likes);

    // The id that the song-id split must restore, and the offset both sides share.
    static std::int64_t SongIdOffset();

  private:
    FakeCatalogue();

    std::vector<FakeUser> m_users;
    std::vector<FakeSong> m_songs;
    std::vector<FakeChannel> m_channels;
    std::map<std::int64_t, std::size_t> m_songIndex;

    mutable std::mutex m_accountLock;
    std::vector<FakeAccount> m_accounts;
};
