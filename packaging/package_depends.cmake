# Read by cpack before it makes the package: the Depends of the programs and of the renderer,
# found by dpkg-shlibdeps from the libraries they link, then what runs beside them. CPack's
# own shlibdeps would first run `file` once for each of the package's hundreds of data files,
# which takes longer than all the rest of packaging together.
execute_process(COMMAND dpkg-shlibdeps -O ${CPACK_KALIMO_LINKED_FILES}
  WORKING_DIRECTORY ${CPACK_KALIMO_SHLIBDEPS_DIR}
  OUTPUT_VARIABLE found
  ERROR_VARIABLE complaints
  RESULT_VARIABLE result
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps could not read the programs' libraries:\n${complaints}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" linked "${found}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${linked}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
