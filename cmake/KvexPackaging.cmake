# The Debian package: `cmake --build --preset release --target package`.
#
# What goes in is what the install rules of the tree say: the programs (kvex_install_program),
# the layout resource and bitmaps, the desktop entry with its icons and the man page.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvex-zr-ms-scope)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "K-VEX-ZR-MS-Scope developers")
set(CPACK_PACKAGE_CONTACT "K-VEX-ZR-MS-Scope developers <kvex-zr-ms-scope@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configuration and monitoring station for a K-VEX-ZR laser sensor pair")
set(CPACK_PACKAGE_DESCRIPTION
    "Talks to a K-VEX-ZR MASTER/SLAVE laser CCD line-sensor pair over RS-232: parameter sets, live measurement against a tolerance window, CCD video, teaching, data recording and calibration downloads, on a desktop panel and a full-screen touch panel.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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
