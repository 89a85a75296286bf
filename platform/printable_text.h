#pragma once
// Text shown in a diagnostic or a report line: every control byte (0x00 to 0x1F and 0x7F) as
// \xNN, so that a name, a path or a driver's message never breaks its line or moves the
// terminal's cursor. The one escape of every message of both programs.

#include <string>
#include <string_view>

std::string PrintableText(std::string_view text);
