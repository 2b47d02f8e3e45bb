# Installing (cmake --install) and the Debian package (cpack).
include(GNUInstallDirs)

install(TARGETS vantor-user vantor-drive-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The command-line twin, where this tree builds it.
if(TARGET vantorctl)
  install(TARGETS vantorctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(VANTOR_APP_ID org.vantor.VantorUser)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VANTOR_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VANTOR_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VANTOR_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The manual, where the help items look for it (../share/doc/vantor-user/manual
# from the program's folder).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/doc/manual/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantor-user/manual)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantor-user)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VRX SA")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Commissioning and service tool for Vantor servo drives")
set(CPACK_PACKAGE_CONTACT "VRX SA <support@vrx.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A package carries programs, not their debugging information.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The Qt 6 run-time the program links, and the platform plug-ins that show its windows.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6serialport6 (>= 6.4), libqt6printsupport6 (>= 6.4), libqt6network6 (>= 6.4), libqt6svg6 (>= 6.4), qt6-qpa-plugins, libc6, libstdc++6")
include(CPack)
