# Install rules and the Debian package. Installed layout under the prefix:
#   bin/quendal, share/quendal/resources/default.sqlite (the program finds it from bin/),
#   the desktop entry, the icons in the hicolor theme and the AppStream metainfo.
include(GNUInstallDirs)

set(QUENDAL_APP_ID "de.tarnwald.kelvo.quendal")
set(packaging_dir "${CMAKE_CURRENT_LIST_DIR}")

install(TARGETS quendal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET resource_database)
  install(FILES "${CMAKE_BINARY_DIR}/resources/default.sqlite"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME}/resources)
endif()

configure_file("${packaging_dir}/app.desktop.in" "${CMAKE_BINARY_DIR}/packaging/${QUENDAL_APP_ID}.desktop" @ONLY)
configure_file("${packaging_dir}/app.metainfo.xml.in" "${CMAKE_BINARY_DIR}/packaging/${QUENDAL_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${QUENDAL_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${QUENDAL_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The bundle icons by their pixel size; the @2x picture is the 256-pixel one.
foreach(icon IN ITEMS "32x32.png:32x32" "128x128.png:128x128" "128x128@2x.png:256x256")
  string(REPLACE ":" ";" parts "${icon}")
  list(GET parts 0 file)
  list(GET parts 1 size)
  install(FILES "${PROJECT_SOURCE_DIR}/icons/${file}"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${QUENDAL_APP_ID}.png)
endforeach()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnwald")
set(CPACK_PACKAGE_CONTACT "Quendal <servicedesk-platzhalter@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reader for German laws, made for keyboard and screen-reader use")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "text")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)
