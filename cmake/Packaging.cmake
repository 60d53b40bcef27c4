# The Debian package: `cpack -G DEB` in the build folder packs what `cmake --install` puts in
# place (the program, its host library, the plug-in with its resources and manuals, the data
# schema and the README) under /usr, with the shared libraries the binaries link as
# dependencies, found by dpkg-shlibdeps.

install(FILES ${CMAKE_SOURCE_DIR}/schemas/glyphalyzer-report.schema.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/glyphalyzer)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Packing installs what was built and builds nothing itself.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME glyphalyzer)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "font reports that show why the text of a PDF does not extract")
set(CPACK_PACKAGE_DESCRIPTION
    "Glyphalyzer writes a second PDF, the font report, that draws every code of every font a
PDF uses with the font itself, labelled with its glyph name and Unicode value, with the
font's properties and problems; it also writes the same as JSON data, checks files in
pipelines and works through folders of PDFs in parallel.")
set(CPACK_PACKAGE_CONTACT "Orvane Glyphalyzer <${GLYPHALYZER_SUPPORT_ADDRESS}>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debugging information stays in the build; the package carries the program alone.
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The host library ships in the package itself: dpkg-shlibdeps finds it there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${GLYPHALYZER_LIB_DIR})
# Read at run time: the predefined CMaps and character-collection tables.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "poppler-data")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils, parallel")
set(CPACK_GENERATOR DEB)
include(CPack)
