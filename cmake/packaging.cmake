# A Debian package of everything `cmake --install` installs: `cpack -G DEB` in the build folder
# writes vesdir32_<version>_<arch>.deb. Its dependencies come from the shared libraries
# (dpkg-shlibdeps); configure with -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr as a
# packager would, so that the paths compiled in are the installed ones.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesdir32)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VESDIR32 developers <vesdir32@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "directory tree browser library and directory object picker")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VESDIR32 shows a directory tree and lets its user pick objects in it: a tree control and a\n"
    "directory browser on their own Win32-subset platform layer, directory client modules that\n"
    "serve an LDIF file or an LDAP server, and the picker vesdir-pick. Headers, a CMake package\n"
    "and a pkg-config file let other hosts build against it; a sample directory is included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library names them: the picker's default face (with no face at all
# it draws with its built-in font), the faces fontconfig offers for the scripts and emoji the
# default face lacks, and the SASL module of a GSSAPI bind, the bind the picker's messages offer
# for a domain. Recommended: apt installs them unless told not to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-dejavu-core, fonts-noto-core, fonts-noto-color-emoji, libsasl2-modules-gssapi-mit | libsasl2-modules-gssapi-heimdal")
include(CPack)
