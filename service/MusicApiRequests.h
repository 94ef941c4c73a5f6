#pragma once

#include <string>

// One routine per request to the music service. Each sends one request on the
// calling thread (a worker), blocks until the reply is read and returns the
// reply converted to GBK text. "" means the request failed or was not sent: an
// id that is not decimal digits, or an unconfigured host, sends nothing.

// The three hot charts of the web host.
enum class ChartPeriod { Daily, Weekly, Monthly };

// The period's word in the chart request and its raw reply: "daily", "weekly" or "monthly".
const char* ChartPeriodWord(ChartPeriod period);

// 1: the free-listening playlist of a channel.
std::string RequestChannelPlaylist(const std::string& channelId);

// 2: one page of the hot recommendation.
std::string RequestHotRecommendation(int page);

// 3: the bullet comments of a song (at most 120).
std::string RequestBulletComments(const std::string& soundId);

// 4: the SMS verification code; RegisterCookie becomes the reply's cookies.
std::string RequestVerificationCode(const std::string& phone);

// 5: the registration; sends RegisterCookie and merges the reply's cookies into it.
std::string RequestRegistration(const std::string& code, const std::string& phone, const std::string& password);

// 6: the login; LoginCookie becomes the reply's cookies.
std::string RequestLogin(const std::string& account, const std::string& password);

// 7: the logged-in listener's information (LoginCookie sent and merged).
std::string RequestUserInfo();

// 8: one page (from 1) of the listener's likes (LoginCookie sent and merged).
std::string RequestLikesPage(int page);

// 9: likes a song (LoginCookie sent and merged).
std::string RequestLike(const std::string& songId);

// 10: takes back the like of a song (LoginCookie sent and merged).
std::string RequestUnlike(const std::string& songId);

// 11: one page (from 1) of an uploader's songs, newest first (LoginCookie sent and merged).
std::string RequestUploaderSongs(const std::string& uploaderId, int page);

// 12: one page (from 1) of the search for a GBK keyword (LoginCookie sent and merged).
std::string RequestSearch(const std::string& keyword, int page);

// 13-15: a hot chart in its raw form, the songs under "lists" and the period word.
std::string RequestHotChart(ChartPeriod period);
