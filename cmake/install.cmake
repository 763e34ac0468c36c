# What `cmake --install` puts where, and the Debian package made of it (`cpack -G DEB`), for the
# desktop program. Under the prefix (/usr/local by default, /usr in the package):
#   bin/crosswell                                   the program (headless runs, and the door
#   bin/crosswell-window                            to the window program beside it)
#   lib/crosswell/crosswell-pictures.so             screenshots for the headless program
#   share/crosswell/                                its assets: Music/, icons/ (the window's)
#   share/applications/<app id>.desktop             the desktop entry
#   share/metainfo/<app id>.metainfo.xml            the AppStream description
#   share/icons/hicolor/<size>/apps/<app id>.png    the icons, and scalable/apps/<app id>.svg
#   share/doc/crosswell/                            LICENSE, NOTICES (what the program uses),
#                                                   and copyright (both, as Debian names it)
# The program finds its assets from its own place (src/app/assets_dir.h), so the installed
# tree can be moved as a whole. The install folders are GNUInstallDirs' (CMakeLists.txt).

# Every executable that is installed, each finding share/crosswell from bin/.
set(CW_PROGRAMS crosswell crosswell_window)
set(CW_DATA_DIR ${CMAKE_INSTALL_DATADIR}/crosswell)
set(CW_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/crosswell)  # the package's name, in lower case

install(TARGETS ${CW_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The headless program looks for its pictures module in ../lib/crosswell/ (app/program_files.h):
# a fixed name, not the multiarch library folder.
install(TARGETS crosswell_pictures LIBRARY DESTINATION lib/crosswell)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/Music DESTINATION ${CW_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/crosswell-64.png DESTINATION ${CW_DATA_DIR}/icons)

# The desktop entry and the AppStream description, named by the application's identifier.
configure_file(${PROJECT_SOURCE_DIR}/data/crosswell.desktop.in
               ${CMAKE_BINARY_DIR}/data/${CW_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/crosswell.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/data/${CW_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/${CW_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/data/${CW_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon theme: every size made from the one source (tools/gen_icons), and the source itself.
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/crosswell-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${CW_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/crosswell.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${CW_APP_ID}.svg)

# Debian wants the licences in one file named copyright: the game's, then the notices.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE CW_LICENSE_TEXT)
file(READ ${PROJECT_SOURCE_DIR}/notices/desktop.txt CW_NOTICES_TEXT)
file(WRITE ${CMAKE_BINARY_DIR}/data/copyright
     "Crosswell\n\n${CW_LICENSE_TEXT}\n\n${CW_NOTICES_TEXT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
             ${PROJECT_SOURCE_DIR}/notices/desktop.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/data/copyright
        DESTINATION ${CW_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/notices/desktop.txt DESTINATION ${CW_DOC_DIR}
        RENAME NOTICES)

# The Debian package. dpkg-shlibdeps finds the libraries the program links (SDL2, SDL2_ttf,
# libpng, fontconfig, the C library); the font it asks fontconfig for is named here.
set(CW_PACKAGE_CONTACT "The Crosswell developers <crosswell@localhost>" CACHE STRING
    "The Debian package's maintainer: a name and an address")
set(CPACK_PACKAGE_NAME crosswell)
set(CPACK_PACKAGE_VENDOR "The Crosswell developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${CW_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-block puzzle round a turning cross of four wells")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "falling-block puzzle round a turning cross of four wells\n"
    "Four wells stand round a hub like the arms of a cross. A piece falls into the well\n"
    "above the hub; turning the hub brings the next well under the falling piece. Full\n"
    "rows vanish and score, more so when the clears are spread round the cross.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)
