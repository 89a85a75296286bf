# The Debian package korvane, made by `cpack -G DEB` from what cmake/install.cmake installs
# (scripts/package builds it from a release build).
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "files seismic recorder data into a station archive")
set(CPACK_PACKAGE_DESCRIPTION "\
korvane files the recordings of a multi-channel seismic recorder into a station
archive: segment files of 32-bit float samples in a directory tree under a data
root, each catalogued as a row of the table FILELIST in an ODBC data source
(SQLite or PostgreSQL). Data that continues a channel's latest segment is
appended to it; a per-station storage limit deletes the oldest segments.
.
korvane-archive reads the archive back with four commands: extract writes a
time window of a channel as miniSEED, availability tells what the archive holds
and where data is missing (text, GeoCSV, JSON, CSV and a picture), check
compares the catalogue with the segment files and, with --repair, sets them
right, and serve serves the archive over the FDSN web services (dataselect and
availability), with a systemd unit korvane-archive-serve.service, not enabled.
korvane-init-catalogue creates the catalogue table and korvane-sqlite-dsn
registers a SQLite catalogue as an ODBC data source.")
set(KORVANE_PACKAGE_MAINTAINER "korvane maintainers <korvane@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${KORVANE_PACKAGE_MAINTAINER})
# Installed programs without their symbols; the release build has no debug information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # korvane_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (dpkg-shlibdeps), and what they reach at run time: the
# ODBC driver manager with its tools (isql, odbcinst) and the SQLite driver.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unixodbc, odbcinst, libsqliteodbc")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql, mseed2sac")

include(CPack)
