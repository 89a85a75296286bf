# What `cmake --install` installs, below the prefix (GNU layout, e.g. /usr in the package):
#   bin/                        korvane, korvane-archive, korvane-make-recording,
#                               korvane-init-catalogue, korvane-sqlite-dsn
#   share/korvane/schema/       the DDL of FILELIST, read by korvane-init-catalogue
#   share/man/man1/             a manual page for each program
#   share/doc/korvane/          an example korvane.ini, the copyright file, the changelog
#   lib/systemd/system/         korvane-archive-serve.service (not enabled)
# Nothing of the tests or the benchmarks is installed.
include(GNUInstallDirs)

# Directories the package creates are 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(KORVANE_SCHEMA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/korvane/schema)
set(KORVANE_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/korvane)

install(TARGETS korvane korvane-archive korvane-make-recording
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES schema/filelist.sqlite.sql schema/filelist.postgres.sql
  DESTINATION ${KORVANE_SCHEMA_INSTALL_DIR})

# korvane-init-catalogue is scripts/init-catalogue with its schema folder given relative to
# the installed program (bin/ to share/korvane/schema/), so that any prefix works.
set(init_catalogue ${CMAKE_SOURCE_DIR}/scripts/init-catalogue)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${init_catalogue})
file(RELATIVE_PATH schema_relative /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${KORVANE_SCHEMA_INSTALL_DIR})
file(READ ${init_catalogue} script)
string(REPLACE "\nschema_relative=../schema\n" "\nschema_relative=${schema_relative}\n" installed "${script}")
if(installed STREQUAL script)
  message(FATAL_ERROR "scripts/init-catalogue has no line 'schema_relative=../schema' to replace")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/installed/korvane-init-catalogue "${installed}")
install(PROGRAMS ${CMAKE_BINARY_DIR}/installed/korvane-init-catalogue
  DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS scripts/odbc-sqlite-dsn
  DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME korvane-sqlite-dsn)

# The server as a system service, naming the installed program.
configure_file(doc/korvane-archive-serve.service.in
  ${CMAKE_BINARY_DIR}/installed/korvane-archive-serve.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/installed/korvane-archive-serve.service
  DESTINATION lib/systemd/system)

# `source` (below the source tree) compressed as Debian keeps manual pages and changelogs
# (gzip -9n: no name, no time stamp inside) into the build's installed/, by the target `target`;
# the compressed file's path in `out`.
function(korvane_compressed target source out)
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/installed/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  set(${out} ${compressed} PARENT_SCOPE)
endfunction()

# A manual page for each program.
foreach(program korvane korvane-archive korvane-init-catalogue korvane-sqlite-dsn
    korvane-make-recording)
  korvane_compressed(manual_page_${program} doc/${program}.1 page)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES doc/korvane.ini doc/copyright DESTINATION ${KORVANE_DOC_INSTALL_DIR})

# The changelog, in Debian's format; its latest entry must be this version.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/changelog)
file(STRINGS doc/changelog latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^korvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog begins with '${latest}', not with version ${PROJECT_VERSION}")
endif()
korvane_compressed(changelog doc/changelog changelog)
install(FILES ${changelog} DESTINATION ${KORVANE_DOC_INSTALL_DIR})
