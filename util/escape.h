#pragma once
// Bytes shown in a one-line message: control bytes (below 0x20, and 0x7F) as \xNN in capital
// hex digits, every other byte as it is, so that a name can neither break the line nor move
// the terminal.

#include <string>
#include <string_view>

std::string EscapeControlBytes(std::string_view text);
