# The Debian package: `cpack -G DEB` in the build folder makes sorvikan_VERSION_ARCH.deb with
# both programs, the desktop entry, the list file type, the icon, the companion's man page and
# bash completion and an example systemd user unit.

# The companion's man page, from its own --help, when help2man is there.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(_man "${CMAKE_CURRENT_BINARY_DIR}/sorvikan-cli.1")
  add_custom_command(
    OUTPUT "${_man}"
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
            "--name=show and edit auction lists and run bid reservations unattended"
            "--version-string=${PROJECT_VERSION}" --output=${_man} $<TARGET_FILE:sorvikan-cli>
    DEPENDS sorvikan-cli
    COMMENT "Writing the sorvikan-cli man page")
  add_custom_target(sorvikan-cli-man ALL DEPENDS "${_man}")
  install(FILES "${_man}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: sorvikan-cli gets no man page")
endif()
install(FILES resources/completion/sorvikan-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES resources/systemd/sorvikan-run.service
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sorvikan/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvikan)
set(CPACK_PACKAGE_VENDOR "Sorvi-kan")
set(CPACK_PACKAGE_CONTACT "Sorvi-kan developers <sorvikan@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bidding assistant for an online auction site")
set(CPACK_PACKAGE_DESCRIPTION
    "Keeps a list of auctions with their prices, end times and sellers, and places reserved\nbids at their moment. Comes with a desktop program (sorvikan) and a headless companion\n(sorvikan-cli) that runs the reservations on an always-on machine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The libraries' packages come from the programs themselves; Qt's own Japanese texts (the
# standard dialogs' buttons) are not a library and are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
# The desktop's caches learn the entry and the list file type.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/postinst")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
