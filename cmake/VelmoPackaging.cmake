# Installation layout and the Debian package (scripts/package):
#   /usr/bin/velmo                                   the program
#   /usr/share/velmo/assets/                         logo and the example configuration
#   /usr/share/applications/io.velmo.Velmo.desktop   the desktop entry
#   /usr/share/icons/hicolor/{scalable,NxN}/apps/    the icon, SVG and PNG sizes
#   /usr/share/metainfo/io.velmo.Velmo.metainfo.xml  AppStream metadata
#   /usr/share/man/man1/velmo.1.gz, /usr/share/doc/velmo/{copyright,changelog.gz}
include(GNUInstallDirs)

set(velmo_app_id io.velmo.Velmo)
set(velmo_icon_sizes 16 22 24 32 48 64 128 256 512)
set(velmo_package_dir ${CMAKE_BINARY_DIR}/packaging)

# The icon's PNG sizes, drawn from the logo.
set(velmo_icon_pngs "")
foreach(size ${velmo_icon_sizes})
    list(APPEND velmo_icon_pngs ${velmo_package_dir}/icons/${size}x${size}.png)
endforeach()
add_custom_command(OUTPUT ${velmo_icon_pngs}
    COMMAND iconrender ${PROJECT_SOURCE_DIR}/assets/logo.svg ${velmo_package_dir}/icons
            ${velmo_icon_sizes}
    DEPENDS iconrender ${PROJECT_SOURCE_DIR}/assets/logo.svg
    COMMENT "Drawing the desktop icon's sizes")

# Texts with the version in them, and the compressed manual page and changelog (gzip -n: no
# name or time stamp in the header, so the package builds the same twice).
configure_file(${PROJECT_SOURCE_DIR}/packaging/${velmo_app_id}.metainfo.xml
    ${velmo_package_dir}/${velmo_app_id}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/velmo.1 ${velmo_package_dir}/velmo.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${velmo_package_dir}/changelog @ONLY)
find_program(VELMO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${velmo_package_dir}/velmo.1.gz ${velmo_package_dir}/changelog.gz
    COMMAND ${VELMO_GZIP} -9nf -k ${velmo_package_dir}/velmo.1 ${velmo_package_dir}/changelog
    DEPENDS ${velmo_package_dir}/velmo.1 ${velmo_package_dir}/changelog)
add_custom_target(velmo_package_files ALL
    DEPENDS ${velmo_icon_pngs} ${velmo_package_dir}/velmo.1.gz ${velmo_package_dir}/changelog.gz)

install(TARGETS velmo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/velmo/assets)
install(FILES ${PROJECT_SOURCE_DIR}/assets/.env.example
    DESTINATION ${CMAKE_INSTALL_DATADIR}/velmo/assets RENAME env.example)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${velmo_app_id}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${velmo_package_dir}/${velmo_app_id}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/assets/logo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${velmo_app_id}.svg)
foreach(size ${velmo_icon_sizes})
    install(FILES ${velmo_package_dir}/icons/${size}x${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${velmo_app_id}.png)
endforeach()
install(FILES ${velmo_package_dir}/velmo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${velmo_package_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmo")
set(CPACK_PACKAGE_CONTACT "Velmo developers <dev@velmo.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for a GPS fleet-tracking server")
# The extended description (the summary above is its first line).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A dispatcher signs in with a server account and watches every vehicle,\nperson or asset live on a map: status colours, headings, clusters, event\npop-ups and desktop notifications. From a device they read its details,\nstop or resume its engine, run reports, edit it and link geofences.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmo.io")
set(CPACK_STRIP_FILES ON)
# The libraries the program links, as package dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads at run time and no linker sees: the QML modules its views import, the
# SQLite driver, the SVG image plugin and the platform plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-shapes, qml6-module-qtquick-dialogs, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtpositioning, qml6-module-qt-labs-folderlistmodel, qml6-module-qtcore, libqt6sql6-sqlite, libqt6svg6, qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring, fonts-roboto, fonts-noto-color-emoji, sound-theme-freedesktop, libcanberra-pulse")
include(CPack)
