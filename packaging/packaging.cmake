# The installed program: the icon cut from the machine's own picture, the
# manual page made from the tables that give --help, the desktop entry, the
# install rules and the Debian package (cpack -G DEB).
include(GNUInstallDirs)
find_package(PNG REQUIRED)

set(QUAFFOMAT_VERSION 1.0.0)
set(QUAFFOMAT_SUMMARY "A coin-operated hot and cold drinks machine, worked with the mouse")
set(QUAFFOMAT_ICON_SIZES 16 32 48 64 128 256)
# The size built into the program for its window.
set(QUAFFOMAT_WINDOW_ICON_SIZE 64)
# The square of the screen the icon shows (left, top, side): the cup, just
# served, standing in the cup window.
set(QUAFFOMAT_ICON_SQUARE 41 242 160)

set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_dir})

# The program that takes the screenshot: with a window, the same program
# without the icon built in, since the icon is made from its picture; without
# a window the program has no icon and takes it itself.
if(QUAFFOMAT_WINDOW)
  add_executable(quaffomat_bare src/app/main.cpp)
  target_link_libraries(quaffomat_bare PRIVATE q_app)
  set(snapshot_program quaffomat_bare)
else()
  set(snapshot_program quaffomat)
endif()
add_custom_command(
  OUTPUT ${packaging_dir}/screen.png
  COMMAND sh -c "\"$0\" --headless --clock 09:05 --script \"$1\" >/dev/null"
          $<TARGET_FILE:${snapshot_program}> ${CMAKE_SOURCE_DIR}/packaging/icon.script
  WORKING_DIRECTORY ${packaging_dir}
  DEPENDS ${snapshot_program} ${CMAKE_SOURCE_DIR}/packaging/icon.script
  COMMENT "Taking the screenshot the icon is cut from"
  VERBATIM)

add_executable(icongen ${CMAKE_SOURCE_DIR}/tools/icongen.cpp)
target_link_libraries(icongen PRIVATE PNG::PNG)
set(icon_files)
foreach(size ${QUAFFOMAT_ICON_SIZES})
  list(APPEND icon_files ${packaging_dir}/icons/${size}x${size}/quaffomat.png)
endforeach()
set(window_icon_source ${packaging_dir}/windowicon.cpp)
add_custom_command(
  OUTPUT ${icon_files} ${window_icon_source}
  COMMAND icongen ${packaging_dir}/screen.png ${QUAFFOMAT_ICON_SQUARE} ${packaging_dir}/icons
          ${window_icon_source} ${QUAFFOMAT_WINDOW_ICON_SIZE} ${QUAFFOMAT_ICON_SIZES}
  DEPENDS icongen ${packaging_dir}/screen.png
  COMMENT "Making the icons from the machine's picture"
  VERBATIM)
# One target makes them, so that the rules never run twice at once; the
# program waits for it.
add_custom_target(quaffomat_icons ALL DEPENDS ${icon_files} ${window_icon_source})
if(QUAFFOMAT_WINDOW)
  target_sources(quaffomat PRIVATE ${window_icon_source})
  add_dependencies(quaffomat quaffomat_icons)
endif()

# The manual page, from the same tables as --help.
add_executable(mangen ${CMAKE_SOURCE_DIR}/tools/mangen.cpp)
target_link_libraries(mangen PRIVATE q_app)
add_custom_command(
  OUTPUT ${packaging_dir}/quaffomat.6
  COMMAND mangen ${packaging_dir}/quaffomat.6 ${QUAFFOMAT_VERSION}
  DEPENDS mangen
  COMMENT "Making the manual page"
  VERBATIM)

# gzip -9n, as Debian keeps manual pages and changelogs: the same bytes from
# the same text, with no name or time in them.
function(quaffomat_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$0\" >\"$1.tmp\" && mv \"$1.tmp\" \"$1\"" ${source} ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()
quaffomat_gzip(${packaging_dir}/quaffomat.6 ${packaging_dir}/quaffomat.6.gz)
quaffomat_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${packaging_dir}/changelog.gz)
add_custom_target(quaffomat_docs ALL DEPENDS ${packaging_dir}/quaffomat.6.gz
                                             ${packaging_dir}/changelog.gz)

configure_file(${CMAKE_SOURCE_DIR}/packaging/quaffomat.desktop.in
               ${packaging_dir}/quaffomat.desktop @ONLY)

install(TARGETS quaffomat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_dir}/quaffomat.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${QUAFFOMAT_ICON_SIZES})
  install(FILES ${packaging_dir}/icons/${size}x${size}/quaffomat.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${packaging_dir}/quaffomat.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# What the package is under (no licence has been granted yet) and its
# changelog, where Debian keeps them.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${packaging_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package; dpkg-shlibdeps (dpkg-dev) finds the libraries it needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quaffomat)
set(CPACK_PACKAGE_VERSION ${QUAFFOMAT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quaffomat developers")
set(CPACK_PACKAGE_CONTACT "Quaffomat developers <quaffomat@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "coin-operated hot and cold drinks machine")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A drinks machine on a 640x480, 16-colour screen, worked with the mouse or the"
  "keyboard: type a drink code on the keypad, pay with the coin buttons and take"
  "the change, paid from the machine's own stash of coins, while the cup window"
  "drops a cup, pours the drink and adds the sugar. A dot-matrix display shows"
  "every message; the menu board greys out whatever has run out; operator mode"
  "sets the clock, the prices and the stock levels."
  ""
  "It also runs headless, in virtual time, driven by a script, and writes a"
  "trace of events, screenshots and the sound.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/")
include(CPack)
