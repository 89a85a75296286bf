#pragma once
// The name this system writes into FILELIST's CREATER column: the filing program stamps its
// rows with it, and every reader selects by it.

inline constexpr const char* kCreatorName = "Korvane_c";
