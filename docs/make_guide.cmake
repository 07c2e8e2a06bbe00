# Turns the guide's Markdown into a whole HTML page: cmark makes the body, the template gives
# the page its language, character set and title.
# cmake -DCMARK=... -DSOURCE=guia.md -DTEMPLATE=guia.html.in -DOUTPUT=guia.html -P make_guide.cmake
execute_process(COMMAND ${CMARK} --to html ${SOURCE}
  OUTPUT_VARIABLE GUIDE_BODY
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmark could not read ${SOURCE}")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
