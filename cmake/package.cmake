# The Debian package (`make package`): CPack's DEB generator over the same
# install rules, for the prefix /usr; dpkg-shlibdeps finds the libraries
# the binaries need.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ortzen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reparenting X window manager with a mid-1990s desktop look")
set(CPACK_PACKAGE_DESCRIPTION
  "Ortzen frames every window with a raised 3-D border, side and corner handles\n"
  "and a title bar with a system-menu button and minimize, maximize and close\n"
  "buttons. It offers a command language for bindings, menus and complex\n"
  "functions, a virtual desktop of desks and pages, and modules: programs that\n"
  "hear about every change and send commands back (ortzen-cmd is one).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Ortzen developers <ortzen@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened at run time for Xft fonts, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxft2")
# The system file's menus and session start these.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xterm, x11-apps")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "x11-utils")
include(CPack)
