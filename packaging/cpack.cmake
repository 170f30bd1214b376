# The Debian package, made with `cpack -G DEB` (scripts/package).
# Runtime dependencies: dpkg-shlibdeps reads them off the installed programs
# (the Qt 6 libraries, libbz2, the C++ runtime); the reader's CJK font is not
# a linked library, so it is named here.
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${MORVANE_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "The Morvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader and full-text search for classical Chinese texts")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop reader and full-text search program for the book series Morvane,\n\
a collection of classical Chinese texts: browse the catalog, read any page and\n\
search for phrases of Chinese characters or kana with wildcards, and/or,\n\
main text or annotations and variant-character folding. Also contains the\n\
command-line tools morvane-search and morvane-build.")
set(CPACK_PACKAGE_CONTACT "The Morvane developers <developers@morvane.invalid>")
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")

# Only the programs and their files: no test or benchmark targets install.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
