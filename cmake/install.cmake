# Installing pixshell as a Debian program does: `cmake --install build --prefix P`
# (DESTDIR honoured), and a .deb through CPack (`cpack` in the build folder).
include(GNUInstallDirs)

# The window module is private to the program: not on the loader's path, found
# by the program at the same place relative to itself wherever the prefix is.
# One folder deeper than a library would lie, so that the package gets no
# ldconfig scripts (the loader's cache has no business with the module) and
# removing it leaves no package state behind.
set(PIXSHELL_MODULE_DIR lib/pixshell/modules)
file(RELATIVE_PATH PIXSHELL_MODULE_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${PIXSHELL_MODULE_DIR}")
set_source_files_properties(${WINDOW_LOADER} PROPERTIES COMPILE_DEFINITIONS "PIXSHELL_WINDOW_MODULE_DIR=\"${PIXSHELL_MODULE_FROM_BIN}\"")
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/program_arguments.cpp PROPERTIES
  COMPILE_DEFINITIONS "PIXSHELL_VERSION=\"${PROJECT_VERSION}\"")

# The desktop icon, drawn at build time by our own code in the program's font.
add_executable(make_icon buildtools/make_icon.cpp $<TARGET_OBJECTS:pixfont>)
target_include_directories(make_icon PRIVATE src)
target_link_libraries(make_icon PRIVATE PNG::PNG)
set(PIXSHELL_ICON ${CMAKE_BINARY_DIR}/generated/pixshell.png)
add_custom_command(OUTPUT ${PIXSHELL_ICON}
  COMMAND make_icon ${PIXSHELL_ICON}
  DEPENDS make_icon
  COMMENT "Drawing the desktop icon")

# Manual pages and the changelog go compressed, as Debian has them; -n keeps
# the name and time out, so the same page gives the same bytes.
file(GLOB PIXSHELL_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.1)
set(PIXSHELL_COMPRESSED)
foreach(page ${PIXSHELL_MAN_PAGES} ${CMAKE_SOURCE_DIR}/packaging/changelog)
  get_filename_component(name ${page} NAME)
  set(out ${CMAKE_BINARY_DIR}/generated/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND gzip -9nc ${page} > ${out}
    DEPENDS ${page}
    COMMENT "Compressing ${name}")
  list(APPEND PIXSHELL_COMPRESSED ${out})
endforeach()
add_custom_target(pixshell-install-files ALL DEPENDS ${PIXSHELL_ICON} ${PIXSHELL_COMPRESSED})
# Whoever builds the program can install it: a build of `pixshell` alone
# (as scripts/start.sh makes) brings the pages and the icon along.
add_dependencies(pixshell pixshell-install-files)

install(TARGETS pixshell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pixshell-window LIBRARY DESTINATION ${PIXSHELL_MODULE_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(TARGET pixtrim)
  install(TARGETS pixtrim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET demo)
  # The demo's samples, and the command that copies them with the compressor
  # into a folder of the user's own and starts the Shell there.
  install(FILES ${DEMO_SAMPLES} DESTINATION ${CMAKE_INSTALL_DATADIR}/pixshell/demo/samples)
  install(PROGRAMS packaging/pixshell-demo DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(page ${PIXSHELL_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  install(FILES ${CMAKE_BINARY_DIR}/generated/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/generated/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/pixshell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PIXSHELL_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

if(PIXSHELL_TESTS)
  add_test(NAME install_tree COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_tree_test.sh
    ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} $<TARGET_EXISTS:pixtrim>)
  set_tests_properties(install_tree PROPERTIES TIMEOUT 120)
endif()

set(PIXSHELL_MAINTAINER "the pixshell developers <pixshell@example.org>" CACHE STRING
  "Maintainer of the Debian package, \"name <address>\"")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixshell)
set(CPACK_PACKAGE_VENDOR "the pixshell developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven DOS-style menu front end for a GIF compressor")
# The summary line comes first by itself; CPack indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "pixshell is a full-screen, keyboard-driven menu for the command-line GIF
compressor pixtrim, as it ran on a DOS PC with an EGA display, rebuilt as a
native program: it compresses a GIF file with the option picked from its main
menu, finds the compressor, lists directories, opens a DOS command processor,
and views, prints and summarises the compressor's usage log.

It shows itself in a desktop window when a display is there, else in the
terminal, and runs headless under scripts with a key script and snapshots.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PIXSHELL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from what the program and its module link: SDL2, ncurses,
# libpng, zlib, the C and C++ run-time libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
