# Run by CPack on the Debian package's staging folder after the install and
# before the .deb is made: what only the package needs. The binary loses its
# .comment section (the compilers' version strings, of no use at run time and
# the one section Debian's strip removes beyond symbols), and Debian's package
# checker gets the package's overrides, each with its reason.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
execute_process(COMMAND ${CPACK_OBJCOPY_EXECUTABLE} --remove-section=.comment "${root}/bin/scan-report"
  COMMAND_ERROR_IS_FATAL ANY)
configure_file("${CPACK_SCAN_REPORT_LINTIAN_OVERRIDES}" "${root}/share/lintian/overrides/scan-report" COPYONLY)
