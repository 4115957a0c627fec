# `cpack -G DEB` in a Release build makes one Debian package with both programs, the icon and the
# desktop file, installed under /usr. The library dependencies come from dpkg-shlibdeps; the rest
# are what the programs load at run time without linking it: Mesa's drivers behind the GL and EGL
# dispatch libraries (the preview and `lackora --render`), Qt's German texts (Ruvinda's buttons)
# and a font for the dialogs, whose layout follows the font's metrics.
set(CPACK_PACKAGE_NAME lackora)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}") # the programs' --version says the same
set(CPACK_PACKAGE_VENDOR "Lackora")
set(CPACK_PACKAGE_CONTACT "Lackora <lackora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "texture repaint editor and model installer for railway-simulator models")
set(CPACK_PACKAGE_DESCRIPTION
    "Lackora opens a model (body file, scene and mesh files, install script), shows it in a 3D \
preview, lets the user replace its editable textures with pictures and converts them into the \
model's DDS texture files. Ruvinda copies a model's files into the simulator and merges its \
textures into the simulator's texture list.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, libglx-mesa0, libegl-mesa0, qt6-translations-l10n, fonts-dejavu-core")
include(CPack)
