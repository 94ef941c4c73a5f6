/*
 * Builds one fixed music catalogue in memory on first use and answers lookups, paged lists,
 * charts, searches and account changes from it. The constructor fills users, then songs channel by
 * channel, then two accounts. It records each song's vector position in m_songIndex, so Song is a
 * map lookup. After construction the users, songs and channels are only read, so the query methods
 * take no lock. Accounts alone change: every account method holds m_accountLock and returns copies
 * rather than pointers. Song uploaders, covers and creation times are derived arithmetically from
 * the running song number, so every run yields the same catalogue.
 */
#include "tools/fake-service/FakeCatalogue.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

const char* const FakeTestPhone = "13800000001";
const char* const FakeTestPassword = "lumo2015";
// The constructor gives this phone no account, so AddAccount accepts it until it is registered.
const char* const FakeFreePhone = "13912345678";

namespace {

// Channel c gets id FirstChannelId + c, so these 25 names become channels 11 to 35.
const char* const ChannelNames[] = {"清晨咖啡", "夜跑节拍", "雨天钢琴", "古风小调", "城市民谣", "电子星球", "爵士酒馆",
                                    "轻音漫步", "动漫原声", "摇滚现场", "睡前故事", "游戏配乐", "校园吉他", "复古磁带",
                                    "海边微风", "山间鸟鸣", "午后阳光", "深夜电台", "萤火之森", "翻唱精选", "纯音冥想",
                                    "方言说唱", "舞曲派对", "老歌新唱", "独立乐队"};

// Eight uploaders with ids 5001 to 5008; NewcomerId follows directly as 5009.
const char* const UserNames[] = {"小萤", "夜航船", "木吉他阿诚", "Echo回声", "青柠", "北岛以北", "DJ 阿飞", "慢半拍"};

// Song names cycle through these 15 words by song number, and the appended number n + 1 keeps
// every name distinct.
const char* const SongWords[] = {"晚风", "星河", "旧时光", "远方", "萤火",    "小雨",    "海浪",   "回声",
                                 "日落", "白鸽", "纸飞机", "蓝调", "Morning", "Lullaby", "Journey"};

constexpr std::int64_t FirstChannelId = 11;
constexpr std::int64_t FirstUserId = 5001;
constexpr std::int64_t FirstSongId = 230001;
// Covers and channel pictures are numbered 0 to 7; FakePictureUrl only looks at whether the number
// is odd.
constexpr int PictureCount = 8;

// Only A to Z are lowered, so the bytes of UTF-8 multi-byte characters pass unchanged and match
// only exactly. An empty part would match every text, which Search rules out before calling.
bool ContainsIgnoringAsciiCase(const std::string& text, const std::string& part)
{
    auto lower = [](std::string s) {
        for (char& c : s) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return s;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

} // namespace

FakeCatalogue& FakeCatalogue::Shared()
{
    // A function-local static, so it is constructed once on the first call, with thread-safe
    // initialisation guaranteed by the language.
    static FakeCatalogue catalogue;
    return catalogue;
}

FakeCatalogue::FakeCatalogue()
{
    const int userCount = static_cast<int>(std::size(UserNames));
    for (int i = 0; i < userCount; ++i)
        m_users.push_back({FirstUserId + i, UserNames[i]});
    // Ties the header's NewcomerId to the id right after the listed uploaders, so adding a name to
    // UserNames stops the build instead of letting two users share an id.
    static_assert(NewcomerId == FirstUserId + static_cast<std::int64_t>(std::size(UserNames)));
    m_users.push_back({NewcomerId, "小满"});

    // Each channel gets 10 to 30 songs of its own, so a song belongs to one channel.
    std::int64_t nextSong = FirstSongId;
    const int channelCount = static_cast<int>(std::size(ChannelNames));
    const int wordCount = static_cast<int>(std::size(SongWords));
    for (int c = 0; c < channelCount; ++c) {
        FakeChannel channel{FirstChannelId + c, ChannelNames[c], c % PictureCount, {}};
        // 7c mod 21 repeats 0, 7, 14, so channel sizes cycle 10, 17, 24. Over 25 channels that is
        // 9×10 + 8×17 + 8×24 = 418 songs.
        const int size = 10 + (c * 7) % 21;
        for (int k = 0; k < size; ++k) {
            const std::int64_t id = nextSong++;
            // The song's position in the whole catalogue: 0 for id 230001, running on across
            // channels.
            const int n = static_cast<int>(id - FirstSongId);
            FakeSong song;
            song.id = id;
            song.name = std::string(SongWords[n % wordCount]) + " " + std::to_string(n + 1);
            // Songs with n = 7, 27, …, 407 go to the newcomer, which is 21 of the 418. The others
            // rotate over the eight uploaders by (n*3 + c) % 8; for example, n = 0 in channel 0
            // gives 5001.
            song.userId = n % 20 == 7 ? NewcomerId : FirstUserId + (n * 3 + c) % userCount;
            song.info = std::string("来自「") + ChannelNames[c] + "」的第 " + std::to_string(k + 1) + " 首歌。";
            // One day (86400 s) later per song number, so a higher id is always a newer song.
            song.createTime = 1446163200 + static_cast<std::int64_t>(n) * 86400;
            song.cover = n % PictureCount;
            // The index is taken before push_back, so it equals the new element's position.
            m_songIndex[id] = m_songs.size();
            m_songs.push_back(song);
            channel.songs.push_back(id);
        }
        m_channels.push_back(channel);
    }

    m_accounts.push_back({FakeTestPhone, FakeTestPassword, FirstUserId, std::string("sess-") + FakeTestPhone, {}});
    // A password with the characters that change a form body when sent unencoded.
    m_accounts.push_back({"13800000002", "a&b=c+d%e 萤", FirstUserId + 1, "sess-13800000002", {}});
    // The test account starts with 25 likes, every fifth id from 230001 to 230121.
    for (int i = 0; i < 25; ++i)
        m_accounts[0].likes.push_back(FirstSongId + i * 5);
}

int FakeCatalogue::ChannelPageCount() const
{
    // Ceiling division: 25 channels at 10 per page gives 3 pages.
    return static_cast<int>((m_channels.size() + ChannelsPerPage - 1) / ChannelsPerPage);
}

std::vector<const FakeChannel*> FakeCatalogue::ChannelPage(int page) const
{
    std::vector<const FakeChannel*> result;
    if (page < 1)
        return result;
    // Page 3 starts at index 20 and holds channels 20 to 24; page 4 starts past the end and
    // returns empty.
    const std::size_t first = static_cast<std::size_t>(page - 1) * ChannelsPerPage;
    for (std::size_t i = first; i < m_channels.size() && i < first + ChannelsPerPage; ++i)
        result.push_back(&m_channels[i]);
    return result;
}

const FakeChannel* FakeCatalogue::Channel(std::int64_t id) const
{
    for (const auto& channel : m_channels) {
        if (channel.id == id)
            return &channel;
    }
    return nullptr;
}

const FakeSong* FakeCatalogue::Song(std::int64_t id) const
{
    const auto it = m_songIndex.find(id);
    // The pointer stays valid because m_songs never changes after construction.
    return it == m_songIndex.end() ? nullptr : &m_songs[it->second];
}

const FakeUser* FakeCatalogue::User(std::int64_t id) const
{
    for (const auto& user : m_users) {
        if (user.id == id)
            return &user;
    }
    return nullptr;
}

std::vector<const FakeSong*> FakeCatalogue::HotPage(int page) const
{
    std::vector<const FakeSong*> result;
    if (page < 1 || page > HotPages)
        return result;
    // Pages walk the catalogue with a stride, so each page mixes channels.
    for (int k = 0; k < HotPageSize; ++k) {
        // Position times 7 modulo the song count. With 418 songs (2·11·19, no factor 7), the 400
        // positions of all hot pages map to 400 different songs: page 1 gives indexes 0, 7, 14,
        // and so on.
        const std::size_t i = (static_cast<std::size_t>(page - 1) * HotPageSize + k) * 7 % m_songs.size();
        result.push_back(&m_songs[i]);
    }
    return result;
}

std::vector<const FakeSong*> FakeCatalogue::Chart(const std::string& period, int count) const
{
    std::size_t stride = 0;
    if (period == "daily")
        stride = 3;
    else if (period == "weekly")
        stride = 11;
    else if (period == "monthly")
        stride = 13;
    std::vector<const FakeSong*> result;
    if (stride == 0)
        return result;
    for (int k = 0; k < count && k < static_cast<int>(m_songs.size()); ++k)
        result.push_back(&m_songs[(static_cast<std::size_t>(k) * stride + stride) % m_songs.size()]);
    return result;
}

std::vector<const FakeSong*> FakeCatalogue::SongsOf(std::int64_t userId) const
{
    std::vector<const FakeSong*> result;
    // Walking backwards yields newest first, since creation times rise with position.
    for (auto it = m_songs.rbegin(); it != m_songs.rend(); ++it) {
        if (it->userId == userId)
            result.push_back(&*it);
    }
    return result;
}

std::vector<const FakeSong*> FakeCatalogue::Search(const std::string& keyword) const
{
    std::vector<const FakeSong*> result;
    // An empty keyword returns nothing rather than every song.
    if (keyword.empty())
        return result;
    for (const auto& song : m_songs) {
        if (ContainsIgnoringAsciiCase(song.name, keyword))
            result.push_back(&song);
    }
    return result;
}

std::optional<FakeAccount> FakeCatalogue::AccountByLogin(const std::string& phone, const std::string& password) const
{
    // The lock is held while copying, so a caller never sees a likes list that SetLike is
    // changing.
    std::lock_guard<std::mutex> hold(m_accountLock);
    for (const auto& account : m_accounts) {
        if (account.phone == phone && account.password == password)
            return account;
    }
    return std::nullopt;
}

std::optional<FakeAccount> FakeCatalogue::AccountBySession(const std::string& session) const
{
    std::lock_guard<std::mutex> hold(m_accountLock);
    for (const auto& account : m_accounts) {
        // An empty session never matches, even an account whose session is empty.
        if (!session.empty() && account.session == session)
            return account;
    }
    return std::nullopt;
}

bool FakeCatalogue::AddAccount(const std::string& phone, const std::string& password)
{
    std::lock_guard<std::mutex> hold(m_accountLock);
    for (const auto& account : m_accounts) {
        if (account.phone == phone)
            return false;
    }
    // With the two built-in accounts, the first registration gets user id 5103. No FakeUser is
    // added, so User returns null for it.
    const std::int64_t userId = FirstUserId + 100 + static_cast<std::int64_t>(m_accounts.size());
    m_accounts.push_back({phone, password, userId, "sess-" + phone, {}});
    return true;
}

bool FakeCatalogue::SetLike(const std::string& session, std::int64_t songId, bool like)
{
    // Checked before locking; Song reads only data that never changes after construction.
    if (!Song(songId))
        return false;
    std::lock_guard<std::mutex> hold(m_accountLock);
    for (auto& account : m_accounts) {
        if (session.empty() || account.session != session)
            continue;
        auto& likes = account.likes;
        // Remove-then-insert keeps ids unique and moves a re-liked song to the front. Unliking a
        // song that was never liked still returns true.
        likes.erase(std::remove(likes.begin(), likes.end(), songId), likes.end());
        if (like)
            likes.insert(likes.begin(), songId);
        return true;
    }
    return false;
}

bool FakeCatalogue::SetLikes(const std::string& phone, std::vector<std::int64_t> likes)
{
    std::lock_guard<std::mutex> hold(m_accountLock);
    for (auto& account : m_accounts) {
        if (account.phone == phone) {
            account.likes = std::move(likes);
            return true;
        }
    }
    return false;
}

std::int64_t FakeCatalogue::SongIdOffset()
{
    // Read once: the script's offset is fixed for its life, whatever the client is told later.
    static const std::int64_t offset = [] {
        // The whole variable must parse as a decimal; from_chars accepts a leading minus. Empty
        // text, trailing characters or an out-of-range value fall back to the built-in default.
        const char* text = std::getenv("LUMO_SONG_ID_OFFSET");
        std::int64_t value = 0;
        if (text && *text) {
            const char* end = text + std::char_traits<char>::length(text);
            auto [ptr, ec] = std::from_chars(text, end, value);
            if (ec == std::errc() && ptr == end)
                return value;
        }
        return std::int64_t{73519};
    }();
    return offset;
}
