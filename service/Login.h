#pragma once

// The listener's session with the music service: the manual login of the login box, the
// automatic login at start and the logout. The session cookie is LoginCookie, the saved
// login data lives in the settings (SavedLogin.h).

// The click on "登陆" (UI thread): checks the two edits and sends the login from a worker;
// when the answer comes ("登陆" disabled until then), saves the login when "自动登陆" is
// checked and shows the likes.
void Login();

// Start-up, on a worker: when "自动登陆" is "1", tries the saved cookie, then the saved account.
void AutoLogin();

// The likes menu's "注销", on a worker: forgets the session and the saved login data.
void Logout();
