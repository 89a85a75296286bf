#pragma once
// The korvane.ini that tests write for the programs they run.

#include <string>

#include "tests/support/odbc_fixture.h"

namespace testsupport {

// Connects to `catalogue`, files below `dataRoot`, examines station sections STA0 to STA9, of
// which `stations` holds those wanted (e.g. "[STA0]\nNAME=ABC\nSIZEMB=1\n").
inline std::string KorvaneIniText(const TestCatalogue& catalogue, const std::string& dataRoot,
                                  const std::string& stations = "") {
    return "[DATABASE]\nODBC=" + catalogue.Dsn() + "\nUSER=" + catalogue.Uid() +
           "\nPASSWORD=" + catalogue.Pwd() + "\n[DATA]\nDIR=" + dataRoot + "\n[SYSTEM]\nNSTA=9\n" +
           stations;
}

}  // namespace testsupport
