/*
 * Defines the login and registration cookie texts, both starting empty.
 */
#include "service/AccountCookies.h"

std::string LoginCookie;
std::string RegisterCookie;
