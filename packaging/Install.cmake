# Installing and packaging: the programs in bin/, the desktop entry and icon, man pages made
# from the programs' own --help, and two Debian packages: quentaris (the windows) and
# quentaris-cli (command line and simulator, enough for a server).

find_program(HELP2MAN help2man REQUIRED)
# Man pages and the changelog are installed compressed at the highest level, without the file's
# name and time in the archive, so that a build makes the same bytes each time.
find_program(GZIP gzip REQUIRED)

# Builds the man page of `program` from its --help and --version.
function(quentaris_man_page program component summary)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    # Only what the program prints on stdout goes into the page. A sanitizer build's leak check
    # at exit has no say in a man page.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN} --no-info --section 1 --name ${summary}
            --output ${page} $<TARGET_FILE:${program}>
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${program}
    VERBATIM)
  add_custom_target(${program}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

# The changelog's latest entry names the version the packages get.
file(STRINGS packaging/changelog latest_change LIMIT_COUNT 1)
if(NOT latest_change MATCHES "^quentaris \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${latest_change}\", "
                      "not with the version ${PROJECT_VERSION}")
endif()
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
add_custom_command(
  OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog}
  COMMAND ${GZIP} -9nf ${changelog}
  DEPENDS packaging/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog}.gz)

# Each package's copyright file and changelog, where Debian's tools look for them.
function(quentaris_package_documents package component)
  install(FILES packaging/copyright ${changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

install(TARGETS quentaris-cli quentaris-sim RUNTIME COMPONENT cli)
quentaris_package_documents(quentaris-cli cli)
quentaris_man_page(quentaris-cli cli "1-Wire bus check, search, measuring and logging")
quentaris_man_page(quentaris-sim cli "simulated Quentaris bus interface on a pseudo-terminal")

set(CPACK_COMPONENTS_ALL cli)
if(QUENTARIS_WINDOWS)
  install(TARGETS quentaris RUNTIME COMPONENT windows)
  install(FILES packaging/quentaris.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT windows)
  install(FILES packaging/quentaris.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT windows)
  quentaris_man_page(quentaris windows "1-Wire bus check, search, measuring and logging in windows")
  quentaris_package_documents(quentaris windows)
  list(APPEND CPACK_COMPONENTS_ALL windows)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quentaris)
set(CPACK_PACKAGE_VENDOR "Quentaris")
set(QUENTARIS_MAINTAINER "Quentaris maintainers <maintainers@users.noreply.c-seed-e8ffdfcb.example>"
    CACHE STRING "The packages' maintainer: name <mail address>")
set(CPACK_PACKAGE_CONTACT "${QUENTARIS_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME quentaris-cli)
# The history log's SQLite driver is a Qt plugin, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS libqt6sql6-sqlite)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "1-Wire bus tool for the command line\nquentaris-cli checks, searches and measures a 1-Wire bus behind the Quentaris\nbus interface, logs measuring series and publishes them over MQTT;\nquentaris-sim simulates the bus interface on a pseudo-terminal.")

set(CPACK_DEBIAN_WINDOWS_PACKAGE_NAME quentaris)
# The windowed program logs series too; it installs on its own, and brings the command line
# where recommended packages are installed. A server takes quentaris-cli alone.
set(CPACK_DEBIAN_WINDOWS_PACKAGE_DEPENDS libqt6sql6-sqlite)
set(CPACK_DEBIAN_WINDOWS_PACKAGE_RECOMMENDS "quentaris-cli (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_WINDOWS_DESCRIPTION
    "1-Wire bus tool with windows\nQuentaris searches, measures and logs the sensors of a 1-Wire bus behind the\nQuentaris bus interface, with slave list, comments and manual console.")

include(CPack)
