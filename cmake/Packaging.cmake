# Installation (cmake --install) into the usual places, and the Debian package (cpack -G DEB, or
# ./package.sh). Included from the top CMakeLists.txt after the targets exist.
#
#   bin/                       TQ5000AlarmOnOff, tq5000ctl, tq5000-sim
#   share/applications/        tq5000alarmonoff.desktop (starts the program with --user-data)
#   share/icons/hicolor/       the icon as SVG and PNG sizes
#   share/man/man1/            the three manual pages, gzip-compressed
#   share/doc/tq5000alarmonoff README.md and USER-GUIDE.md (without the parts for a source
#                              checkout), copyright

set(TQ_PACKAGE_NAME tq5000alarmonoff)
include(GNUInstallDirs)
# Debian keeps a package's documents in a folder named after the package.
set(TQ_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TQ_PACKAGE_NAME})

install(TARGETS TQ5000AlarmOnOff tq5000ctl tq5000-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A document as a package user reads it: the parts between the "source checkout" marks (building
# from the checkout, pictures and documents that live there) are left out.
function(tq_package_document source)
  file(READ ${source} rest)
  get_filename_component(name ${source} NAME)
  set(kept_text "")
  set(open_mark "<!-- source checkout -->")
  set(close_mark "<!-- end source checkout -->\n")
  string(LENGTH "${close_mark}" close_length)
  while(TRUE)
    string(FIND "${rest}" "${open_mark}" from)
    if(from EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${from} kept)
    string(APPEND kept_text "${kept}")
    string(FIND "${rest}" "${close_mark}" to)
    if(to LESS from)
      message(FATAL_ERROR "${name}: \"${open_mark}\" without its end mark")
    endif()
    math(EXPR to "${to} + ${close_length}")
    string(SUBSTRING "${rest}" ${to} -1 rest)
  endwhile()
  string(APPEND kept_text "${rest}")
  file(WRITE ${CMAKE_BINARY_DIR}/package/${name} "${kept_text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${CMAKE_BINARY_DIR}/package/${name} DESTINATION ${TQ_INSTALL_DOCDIR})
endfunction()

tq_package_document(${CMAKE_SOURCE_DIR}/README.md)
tq_package_document(${CMAKE_SOURCE_DIR}/docs/USER-GUIDE.md)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${TQ_INSTALL_DOCDIR})

if(UNIX AND NOT APPLE)
  set(icons ${CMAKE_SOURCE_DIR}/packaging/icons)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TQ_PACKAGE_NAME}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${icons}/${TQ_PACKAGE_NAME}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${icons}/${TQ_PACKAGE_NAME}-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${TQ_PACKAGE_NAME}.png)
  endforeach()

  # Manual pages are written by hand in man/ and installed compressed (-n: no time stamp, so the
  # package is the same from one build to the next).
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  set(pages)
  foreach(page TQ5000AlarmOnOff tq5000ctl tq5000-sim)
    set(out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1
      COMMAND ${GZIP_EXECUTABLE} -9 -n -f ${CMAKE_BINARY_DIR}/man/${page}.1
      DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1
      VERBATIM)
    list(APPEND pages ${out})
  endforeach()
  add_custom_target(tq_man ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME ${TQ_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TQ5000AlarmOnOff developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Alarm switch and service tool for TQ-5000 gas detectors")
set(CPACK_PACKAGE_DESCRIPTION
    "Switches the alarm function of TQ-5500, TQ-5600 and TQ-5700 portable multi-gas detectors ON or \
OFF over the USB IrDA converter, and carries their service toolset: reading settings, clock, \
pump, logs, memory dumps and calibration. Includes tq5000ctl for scripted service work and \
tq5000-sim, a simulated instrument for training and demonstrations.")
set(CPACK_PACKAGE_CONTACT "TQ5000AlarmOnOff developers <tq5000alarmonoff@localhost>"
    CACHE STRING "Maintainer written into the package")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The Qt libraries come from dpkg-shlibdeps; the platform plugins (the window system) and the SQL
# drivers of the fleet record are loaded at run time, so no library dependency names them. SQLite
# is the default record; PostgreSQL only for a shop's shared server.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, libqt6sql6-psql")
include(CPack)
