#pragma once

#include <string>

// The replies the script gives, UTF-8; tests change them to drive the shell.
struct FakeScriptReplies
{
    std::string update = "1";                    // do=gx
    std::string notice = "";                     // do=zt
    std::string status = "12,345,678,20,30,400"; // do=xt
    std::string newInstallId = "inst-0001";      // do=new
};

// Replaces the script's replies (every process starts with the defaults above).
void SetFakeScriptReplies(const FakeScriptReplies& replies);
FakeScriptReplies FakeScriptRepliesNow();

// The version the script knows the client by.
extern const char* const FakeScriptVersion;
