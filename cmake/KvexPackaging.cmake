# The Debian package: `cmake --build --preset release --target package`.
#
# What goes in is what the install rules of the tree say: the programs (kvex_install_program),
# the layout resource and bitmaps, the desktop entry with its icons, the man pages, and in
# /usr/share/doc the README, the documents, the copyright file and the Debian changelog.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvex-zr-ms-scope)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's own revision: the Debian changelog's first entry carries the same.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_VENDOR "K-VEX-ZR-MS-Scope developers")
set(KVEX_PACKAGE_MAINTAINER "K-VEX-ZR-MS-Scope maintainers <maintainers@kvex-zr-ms-scope.org>"
    CACHE STRING "Maintainer field of the Debian package and its changelog")
set(CPACK_PACKAGE_CONTACT "${KVEX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KVEX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configuration and monitoring station for a K-VEX-ZR laser sensor pair")
# The extended description below the summary; its lines stay within 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Talks to a K-VEX-ZR MASTER/SLAVE laser CCD line-sensor pair over RS-232:
parameter sets, live measurement against a tolerance window, CCD video,
teaching, data recording and calibration downloads, on a desktop panel and a
full-screen touch panel. The command-line tool kvex reaches the same sensors
from a shell or a script.")
# The station cannot start without a Qt platform plugin; the on-screen keyboard of the
# touch face and the broker's command-line clients are welcome, not needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "onboard, mosquitto-clients")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# /usr/share/doc/kvex-zr-ms-scope: the README with the documents it links to, and the
# Debian changelog, compressed as Debian wants it (the copyright file comes with the
# resources).
set(kvex_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kvex-zr-ms-scope)
set(kvex_changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${kvex_changelog} @ONLY)
add_custom_command(OUTPUT ${kvex_changelog}.gz
  COMMAND gzip -9n -c ${kvex_changelog} > ${kvex_changelog}.gz
  DEPENDS ${kvex_changelog}
  COMMENT "Compressing the Debian changelog")
add_custom_target(kvex_debian_changelog ALL DEPENDS ${kvex_changelog}.gz)
install(FILES ${kvex_changelog}.gz DESTINATION ${kvex_doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${kvex_doc_dir})
file(GLOB kvex_docs ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${kvex_docs} DESTINATION ${kvex_doc_dir}/docs)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies as dpkg-shlibdeps finds them in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Serial access is a matter of the dialout group: the post-install note says so.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/demo/;/\\\\.git/")
include(CPack)

# `programs` builds what the package holds and nothing else (no tests, no benchmarks), so
# scripts/package.sh and scripts/run.sh need not build the whole tree.
get_property(kvex_programs GLOBAL PROPERTY KVEX_PACKAGED_PROGRAMS)
add_custom_target(programs)
add_dependencies(programs ${kvex_programs})
