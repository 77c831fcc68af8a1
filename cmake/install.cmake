# What `cmake --install` puts under the prefix, and the release archives CPack
# makes of the same files: a tarball of the Linux build, a zip of the Windows
# build.
include(GNUInstallDirs)

# The example tables and catalogues by name, so that outputs of runs in
# examples/ stay out.
function(dcr_install_examples destination)
  install(FILES examples/lyrids.txt examples/geminids.txt
          DESTINATION ${destination})
  install(FILES examples/twofile/KIDO-OYA.out examples/twofile/KIDO-ALL.out
          DESTINATION ${destination}/twofile)
  install(FILES examples/catalogues/README.md
          examples/catalogues/traj_summary_monthly_201812.txt
          examples/catalogues/lyrid.csv examples/catalogues/streamfulldata.csv
          examples/catalogues/streamfulldata_header.txt
          examples/catalogues/ELEMENTS.COMET
          DESTINATION ${destination}/catalogues)
endfunction()

if(WIN32)
  # A folder to unzip and work in: the program, the README and the examples
  # side by side. README.txt opens in Notepad: the README's text with CR LF
  # line ends, made again whenever README.md changes.
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/README.md readme)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.txt "${readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
  install(TARGETS dcr RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
  dcr_install_examples(examples)
  set(CPACK_GENERATOR ZIP)
else()
  install(TARGETS dcr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/dcr.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  dcr_install_examples(${CMAKE_INSTALL_DOCDIR}/examples)
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_PACKAGE_VENDOR "dcr developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Similarity of meteor orbits (D, D' and S criteria) in orbit tables")
set(CPACK_STRIP_FILES ON)
include(CPack)
