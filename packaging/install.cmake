# Install rules and the Debian package. Installed layout under the prefix:
#   bin/quendal, share/quendal/resources/default.sqlite (the program finds it from bin/),
#   the desktop entry, the icons in the hicolor theme, the AppStream metainfo, the manual page
#   and share/doc/quendal/ (copyright, changelog).
include(GNUInstallDirs)

set(QUENDAL_APP_ID "de.tarnwald.kelvo.quendal")
set(QUENDAL_PACKAGE_MAINTAINER "Quendal Paketbetreuung (Platzhalter) <paket-platzhalter@example.invalid>" CACHE STRING
    "Maintainer of the Debian package, \"Name <address>\"; the default is a placeholder")
set(QUENDAL_HOMEPAGE "https://homepage-platzhalter.example.invalid/" CACHE STRING
    "Homepage the package and the AppStream data name; the default is a placeholder")
set(QUENDAL_SOURCE_DATE_EPOCH "" CACHE STRING
    "Time (Unix seconds) of the package's files, changelog and release date; empty: the last commit's")
set(packaging_dir "${CMAKE_CURRENT_LIST_DIR}")
set(staged "${CMAKE_BINARY_DIR}/packaging")
set(CPACK_PACKAGE_VENDOR "Tarnwald")

# One time for everything dated in the package, so that the same sources give the same package.
set(epoch "${QUENDAL_SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "" AND DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
if(epoch STREQUAL "")
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  set(epoch 1767225600)  # outside a checkout: 2026-01-01
endif()
set(had_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")  # string(TIMESTAMP) reads the time from it
string(TIMESTAMP QUENDAL_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QUENDAL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(had_epoch STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
else()
  set(ENV{SOURCE_DATE_EPOCH} "${had_epoch}")
endif()

# Folders get 0755 whatever the umask of whoever installs or packs, as Debian's tools expect: the
# install rules below take the setting when they are written (so it stands before them); the
# folders cpack makes by its own get it from packaging/folder-modes.cmake.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS quendal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET resource_database)
  install(FILES "${CMAKE_BINARY_DIR}/resources/default.sqlite"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}/resources)
endif()

configure_file("${packaging_dir}/app.metainfo.xml.in" "${staged}/${QUENDAL_APP_ID}.metainfo.xml" @ONLY)
configure_file("${packaging_dir}/quendal.1.in" "${staged}/quendal.1" @ONLY)
configure_file("${packaging_dir}/changelog.in" "${staged}/changelog" @ONLY)
# The menu entry names the program by its full path, since a home install's bin folder is often not
# on PATH. The prefix is known only when installing (cpack installs for /usr whatever the build's).
install(CODE "
  set(QUENDAL_APP_ID \"${QUENDAL_APP_ID}\")
  set(QUENDAL_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quendal\")
  configure_file(\"${packaging_dir}/app.desktop.in\" \"${staged}/${QUENDAL_APP_ID}.desktop\" @ONLY)
")
install(FILES "${staged}/${QUENDAL_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${staged}/${QUENDAL_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icons by their pixel size: the bundle icons, and 48 and 64 pixels from the Windows icon,
# which holds the same picture at six sizes (no dates written, so the files stay the same).
find_program(QUENDAL_CONVERT convert REQUIRED)
set(ico_pngs "${staged}/icon-48x48.png" "${staged}/icon-64x64.png")
add_custom_command(
  OUTPUT ${ico_pngs}
  COMMAND "${QUENDAL_CONVERT}" "${PROJECT_SOURCE_DIR}/icons/icon.ico" -strip -define png:exclude-chunks=date,time
          -set filename:size %wx%h +adjoin "${staged}/icon-%[filename:size].png"
  DEPENDS "${PROJECT_SOURCE_DIR}/icons/icon.ico"
  COMMENT "Taking the 48 and 64 pixel icons from icons/icon.ico"
  VERBATIM)
foreach(icon IN ITEMS "${PROJECT_SOURCE_DIR}/icons/32x32.png:32x32" "${staged}/icon-48x48.png:48x48"
                      "${staged}/icon-64x64.png:64x64" "${PROJECT_SOURCE_DIR}/icons/128x128.png:128x128"
                      "${PROJECT_SOURCE_DIR}/icons/128x128@2x.png:256x256")
  string(REPLACE ":" ";" parts "${icon}")
  list(GET parts 0 file)
  list(GET parts 1 size)
  install(FILES "${file}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME ${QUENDAL_APP_ID}.png)
endforeach()

# Debian wants the manual page and the changelog compressed, without a name or time inside.
find_program(QUENDAL_GZIP gzip REQUIRED)
foreach(file quendal.1 changelog)
  add_custom_command(
    OUTPUT "${staged}/${file}.gz"
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$1.gz\"" "${QUENDAL_GZIP}" "${staged}/${file}"
    DEPENDS "${staged}/${file}"
    VERBATIM)
endforeach()
install(FILES "${staged}/quendal.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The version has no Debian revision: the package is native, and its changelog is changelog.gz.
install(FILES "${staged}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copyright file lists what the program carries, read from the web build's module list.
set(tsx "${PROJECT_SOURCE_DIR}/node_modules/.bin/tsx")
get_target_property(json_includes nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
find_file(QUENDAL_JSON_HEADER nlohmann/json.hpp PATHS ${json_includes} REQUIRED)
set(copyright_args --sqlite "${QUENDAL_SQLITE_DIR}" --json-header "${QUENDAL_JSON_HEADER}"
    --contact "${QUENDAL_PACKAGE_MAINTAINER}" --homepage "${QUENDAL_HOMEPAGE}")
if(TARGET resource_database)
  # Both resolved: a checkout reached through a link names its samples by either path.
  get_filename_component(laws_dir "${QUENDAL_LAWS_DIR}" REALPATH)
  get_filename_component(samples_dir "${PROJECT_SOURCE_DIR}/resources/laws" REALPATH)
  if(NOT laws_dir STREQUAL samples_dir)
    list(APPEND copyright_args --official-laws)  # a folder of the portal's laws, not our samples
  endif()
endif()
# The web build (or the minimal page, which lists nothing) lies in web-dist.
list(APPEND copyright_args --modules "${CMAKE_BINARY_DIR}/web-dist.modules.json" --dist "${CMAKE_BINARY_DIR}/web-dist")
add_custom_command(
  OUTPUT "${staged}/copyright"
  COMMAND "${tsx}" tools/copyright.ts --out "${staged}/copyright" ${copyright_args}
  DEPENDS "${PROJECT_SOURCE_DIR}/tools/copyright.ts" "${PROJECT_SOURCE_DIR}/package-lock.json"
          "${CMAKE_BINARY_DIR}/web-dist.stamp" "${QUENDAL_SQLITE_DIR}/sqlite3.h"
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "Listing the bundled components and their licences in copyright"
  VERBATIM)
install(FILES "${staged}/copyright" DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(package_files ALL DEPENDS ${ico_pngs} "${staged}/quendal.1.gz" "${staged}/changelog.gz" "${staged}/copyright")
add_dependencies(package_files app_assets)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUENDAL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUENDAL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader for German laws, made for keyboard and screen-reader use")
# The summary is the synopsis; CPack indents this below it as the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quendal shows a library of German laws, searches them by title or
abbreviation, and shows each law as structured text with a table of
contents, footnotes, tables and a search within the law. Bookmarks and
the recently visited pages are kept on the computer.

Every function can be reached with the keyboard, the keys can be
changed, and the interface is labelled for screen readers.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUENDAL_HOMEPAGE}")
# Debian's section for programs that show and work on text documents.
set(CPACK_DEBIAN_PACKAGE_SECTION "text")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Called at run time: xdg-open for web and mail links, the CA certificates for the updater's https.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_PRE_BUILD_SCRIPTS "${packaging_dir}/folder-modes.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${packaging_dir}/member-modes.cmake")
# cpack itself reads the time of the archive's entries from SOURCE_DATE_EPOCH.
set(QUENDAL_PACKAGE_EPOCH "${epoch}")
configure_file("${packaging_dir}/cpack-options.cmake.in" "${staged}/cpack-options.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${staged}/cpack-options.cmake")
include(CPack)
