# What `cmake --install` puts where. Every destination is relative to the
# install prefix (GNUInstallDirs), so an install given another prefix than
# the one configured lands wholly under it.

install(TARGETS ortzen ortzen-cmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS OrtzenCmd OrtzenPager OrtzenTasks RUNTIME DESTINATION ${ORTZ_MODULEDIR_DEST})
install(FILES data/system.ortzOS2rc DESTINATION ${ORTZ_DATADIR_DEST})

# The module library, with what pkg-config and find_package need to use it.
install(TARGETS ortzmod EXPORT ortzmodTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES modlib/include/ortzen/module.h modlib/include/ortzen/protocol.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ortzen)
install(EXPORT ortzmodTargets NAMESPACE ortzmod:: FILE ortzmodTargets.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ortzmod)
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ortzmodConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES modlib/ortzmodConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/ortzmodConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ortzmod)
# The .pc file finds the prefix from its own place, as the CMake files do.
file(RELATIVE_PATH ORTZ_PC_TO_PREFIX "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
configure_file(modlib/ortzmod.pc.in ${CMAKE_CURRENT_BINARY_DIR}/ortzmod.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ortzmod.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The session display managers offer. Its Exec line names the binary by its
# full path under the prefix the install is made for, which is only known
# at install time.
install(CODE "
  set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/xsessions/ortzen.desktop\")
  message(STATUS \"Installing: \${dest}\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/data/ortzen.desktop.in\" \"\${dest}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${dest}\")
")

# Manual pages: ortzen(1) is written in roff; ortzen-cmd(1), the pages of
# the two modules and ortzenrc(5) are made by pandoc from the Markdown documentation, so the manual and
# docs/ never disagree.
find_program(PANDOC pandoc)
if(NOT PANDOC)
  message(FATAL_ERROR "pandoc is needed for the manual pages (scripts/install-deps.sh installs it)")
endif()
set(ORTZ_MAN_FILTER ${CMAKE_CURRENT_SOURCE_DIR}/docs/man.lua)
set(ORTZ_RC_CHAPTERS commands bindings styles decorations windows moving icons desktop
    menus functions modules)
list(TRANSFORM ORTZ_RC_CHAPTERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/docs/)
list(TRANSFORM ORTZ_RC_CHAPTERS APPEND .md)
function(ortz_man_page page section)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.${section})
  set(sources ${CMAKE_CURRENT_SOURCE_DIR}/docs/${page}.${section}.md ${ARGN})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${PANDOC} --standalone --to man --columns 40 --lua-filter ${ORTZ_MAN_FILTER}
            --metadata footer=Ortzen\ ${PROJECT_VERSION} --output ${out} ${sources}
    COMMAND ${CMAKE_COMMAND} -DPAGE=${out} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/man-fit.cmake
    DEPENDS ${sources} ${ORTZ_MAN_FILTER} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/man-fit.cmake
    COMMENT "Manual page ${page}(${section})" VERBATIM)
  set(ORTZ_MAN_PAGES ${ORTZ_MAN_PAGES} ${out} PARENT_SCOPE)
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
ortz_man_page(ortzen-cmd 1)
ortz_man_page(OrtzenPager 1)
ortz_man_page(OrtzenTasks 1)
ortz_man_page(ortzenrc 5 ${ORTZ_RC_CHAPTERS})
add_custom_target(man ALL DEPENDS ${ORTZ_MAN_PAGES})
install(FILES docs/ortzen.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
