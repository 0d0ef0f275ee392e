# Kilvar Log as a Linux desktop program: the menu entry, the icons, the software-centre entry that
# announces the logger, the manual pages and the udev rule, installed beside the programs; and the
# Debian package of all of it (scripts/package runs cpack -G DEB on a Release build).
include(GNUInstallDirs)

set(KILVAR_APPSTREAM_ID "com.kilvar.kilvarlog" CACHE STRING "Component id of the software-centre entry")
set(KILVAR_HOMEPAGE_URL "https://www.kilvar.com/kilvar-log/" CACHE STRING "The program's web page")
set(KILVAR_SCREENSHOT_URL "${KILVAR_HOMEPAGE_URL}screenshots/trips-page.png"
    CACHE STRING "Web address of packaging/screenshots/trips-page.png, shown by software centres")
set(KILVAR_PACKAGE_MAINTAINER "Kilvar Log maintainers <kilvar-log@kilvar.com>"
    CACHE STRING "Maintainer of the Debian package")
set(KILVAR_UDEV_RULES_DIR "/usr/lib/udev/rules.d" CACHE PATH
    "Folder for the udev rule that lets the console user reach the logger")

set(kilvar_packaging ${PROJECT_SOURCE_DIR}/packaging)

# The menu entry and the icon: scalable, and rendered at 48 and 256 pixels by packaging/render-icons.
install(FILES ${kilvar_packaging}/kilvar-log.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${kilvar_packaging}/kilvar-log.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 256)
  install(FILES ${kilvar_packaging}/icons/${size}x${size}/kilvar-log.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The software-centre entry; its modalias lets the desktop propose the package for a plugged-in logger.
set(kilvar_metainfo ${PROJECT_BINARY_DIR}/packaging/${KILVAR_APPSTREAM_ID}.metainfo.xml)
configure_file(${kilvar_packaging}/kilvar-log.metainfo.xml.in ${kilvar_metainfo} @ONLY)
install(FILES ${kilvar_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual pages, compressed as Debian keeps them.
set(kilvar_manual_pages)
foreach(page kilvar-log.1 kilvar-tool.1)
  set(compressed ${PROJECT_BINARY_DIR}/packaging/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${kilvar_packaging}/${page} ${compressed}
                     DEPENDS ${kilvar_packaging}/${page}
                     VERBATIM)
  list(APPEND kilvar_manual_pages ${compressed})
endforeach()
add_custom_target(kilvar-manual-pages ALL DEPENDS ${kilvar_manual_pages})
install(FILES ${kilvar_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The user at the console may open the logger without root.
install(FILES ${kilvar_packaging}/udev/70-kilvar-logger.rules DESTINATION ${KILVAR_UDEV_RULES_DIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kilvar-log)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kilvar)
set(CPACK_PACKAGE_CONTACT ${KILVAR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${KILVAR_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop program for the Kilvar USB GPS mileage logger")
set(CPACK_PACKAGE_DESCRIPTION
    "Kilvar Log downloads the GPS log of the Kilvar USB mileage logger that a driver keeps in the\n"
    "car, cuts it into work and personal trips and keeps them in a data file per logger. It looks\n"
    "up street addresses, shows the trips in a grid with a map, comments and CSV export, prints\n"
    "summary and detail reports, and configures the logger: cars, work schedule, exception days,\n"
    "time zone and privacy.\n"
    "\n"
    "The package includes kilvar-tool, the command-line companion, and a udev rule that lets the\n"
    "user at the console open the logger without root.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps (libssl3 among them, for lookups over
# TLS); Qt's plugins are loaded at run time and need naming: the SVG plugins draw the program's
# icon and the help window's cover.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# The trusted certificates against which an https:// geocoding host's certificate is checked.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${kilvar_packaging}/debian/postinst ${kilvar_packaging}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
