// Which window the game runs in, as a summary or a plot names it: a backend says so when its
// window system has started ("SDL x11", "Win32"); "headless" until then.
#pragma once

#include <string>
#include <string_view>

void NameBackend(std::string name);
std::string_view BackendName();
