#pragma once
// application.wadl of each service: exactly the parameters its methods accept, so that a
// client reading it learns them.

#include <string>

enum class WadlService { kDataselect, kAvailability };

// The WADL of `service` whose resources lie under `serviceUrl` (".../fdsnws/dataselect/1/").
std::string WadlOf(WadlService service, const std::string& serviceUrl);
