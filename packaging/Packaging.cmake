# Install rules and the two Debian packages (cpack -G DEB in a build folder):
#   airstrafe         the game: bin/airstrafe, its maps and shipped data in
#                     share/airstrafe, a desktop entry, an icon, a man page;
#   airstrafe-server  the backend as a systemd service with a user of its own,
#                     its settings in /etc/airstrafe-server; the game package
#                     is its replay verifier (`airstrafe replay verify`).
# Nothing under share/ is written at run time: players' and the server's
# files live in their data folders.
include(GNUInstallDirs)
set(pkg_dir ${PROJECT_SOURCE_DIR}/packaging)
set(pkg_out ${PROJECT_BINARY_DIR}/packaging)
set(pkg_contact "airstrafe developers <maintainers@users.noreply.c-seed-46db33fa.example>")

# --- the game: in games/ as Debian keeps games (airstrafe-server looks there
# for its verifier; the program finds its maps in ../share/airstrafe).
set(AIRSTRAFE_GAME_BINDIR games CACHE STRING "Where under the prefix the game's program goes")
install(TARGETS airstrafe RUNTIME DESTINATION ${AIRSTRAFE_GAME_BINDIR} COMPONENT game)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/maps/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/airstrafe/maps
        COMPONENT game FILES_MATCHING PATTERN "*.json")
# The build's defaults, for reference: the program carries them built in
# (settings, the configuration a server seeds, its sounds, map bundles).
install(FILES ${PROJECT_SOURCE_DIR}/settings/default.json DESTINATION ${CMAKE_INSTALL_DATADIR}/airstrafe/settings
        COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/data/configurations/configs.bcf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/airstrafe/configurations COMPONENT game)
install(FILES ${pkg_dir}/airstrafe.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${pkg_dir}/airstrafe.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT game)
# Bitmaps for menus that take no SVG, drawn from the same file when
# rsvg-convert is there.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  foreach(size 48 128 256)
    set(png ${pkg_out}/icons/${size}/airstrafe.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg_out}/icons/${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${pkg_dir}/airstrafe.svg
      DEPENDS ${pkg_dir}/airstrafe.svg COMMENT "Drawing the ${size}px icon")
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT game)
  endforeach()
  add_custom_target(airstrafe_icons ALL DEPENDS ${icon_pngs})
endif()

# Man pages from --help, written when installing (so a plain build runs no
# program for them).
function(airstrafe_man_page target section summary component)
  set(out ${pkg_out}/man/${target}.${section}.gz)
  install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target}
                  -DSECTION=${section} \"-DSUMMARY=${summary}\" -DVERSION=${PROJECT_VERSION}
                  \"-DMANUAL=airstrafe manual\" -DOUT=${out} -P ${pkg_dir}/ManPage.cmake
                  COMMAND_ERROR_IS_FATAL ANY)" COMPONENT ${component})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
airstrafe_man_page(airstrafe 6 "a first-person bunny-hop game and its tools" game)
airstrafe_man_page(airstrafe-server 1 "the airstrafe game backend" server)

# --- the server
install(TARGETS airstrafe-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
# The unit and the settings belong in the system's /lib and /etc, where the
# package (prefix /usr, the `package` preset) puts them; any other prefix
# keeps them below itself, so no `cmake --install --prefix` writes outside it.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(unit_dest /lib/systemd/system)
  set(settings_dest /etc/airstrafe-server)
else()
  set(unit_dest lib/systemd/system)
  set(settings_dest ${CMAKE_INSTALL_SYSCONFDIR}/airstrafe-server)
endif()
install(FILES ${pkg_dir}/server/airstrafe-server.service DESTINATION ${unit_dest} COMPONENT server)
install(FILES ${pkg_dir}/server/server-settings.json DESTINATION ${settings_dest} COMPONENT server)

# Debian wants a copyright file and a change log in each package's doc folder.
foreach(package airstrafe airstrafe-server)
  set(component game)
  if(package STREQUAL "airstrafe-server")
    set(component server)
  endif()
  file(WRITE ${pkg_out}/doc/${package}/changelog
       "${package} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
       "  * Debian packages of the game and its backend.\n\n"
       " -- ${pkg_contact}  Sat, 02 Jan 2027 00:00:00 +0000\n")
  execute_process(COMMAND gzip -9nf ${pkg_out}/doc/${package}/changelog COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${pkg_dir}/copyright ${pkg_out}/doc/${package}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# --- CPack: one .deb per component
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME airstrafe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${pkg_contact}")
set(CPACK_PACKAGE_VENDOR "airstrafe developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
configure_file(${pkg_dir}/CPackChecks.cmake.in ${pkg_out}/CPackChecks.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${pkg_out}/CPackChecks.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://airstrafe.invalid/")
set(CPACK_DEBIAN_GAME_PACKAGE_NAME airstrafe)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION
    "first-person bunny-hop game\n"
    "Bunny-hop, strafe and surf through fifty courses against the clock, race\n"
    "other players online and climb the leaderboards. Also carries the tools\n"
    "of the game: headless play with a bot, replays and their verification.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME airstrafe-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
# The game's own program re-simulates reported runs, with its maps.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, airstrafe (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "backend of the airstrafe game\n"
    "Serves the remote configuration and clock, accounts and leaderboards with\n"
    "proven scores, cloud save, map bundles, analytics intake and the room\n"
    "service, as a systemd service with a user of its own.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${pkg_dir}/server/postinst ${pkg_dir}/server/prerm ${pkg_dir}/server/postrm ${pkg_dir}/server/conffiles)
include(CPack)
