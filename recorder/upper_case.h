#pragma once
// Upper-casing of recorder text.

#include <string>
#include <string_view>

// Upper-cases UTF-8 text as the recorder's code page does: ASCII letters and those letters of
// the code page whose capital is in the code page too. Other characters stay as they are.
std::string UpperCaseRecorderText(std::string_view utf8);
