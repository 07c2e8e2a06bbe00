# Writes the diphone list of the Portuguese voice: every pair of the phone set, one "a-b" a
# line. Used until the voice's database is built and lists its own diphones.
#   cmake -DPHONES=phones.txt -DOUTPUT=portug.dfn -P make_dfn.cmake
# The first word of every line that is not a comment (the file is Windows-1252 text).
file(READ ${PHONES} content)
string(REGEX MATCHALL "\n[^; \t\r\n]+" names "\n${content}")
set(phones)
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  list(APPEND phones ${name})
endforeach()
set(text "; Diphones of the Portuguese voice: every pair of its phones\r\n")
foreach(first IN LISTS phones)
  foreach(second IN LISTS phones)
    string(APPEND text "${first}-${second}\r\n")
  endforeach()
endforeach()
file(WRITE ${OUTPUT} "${text}")
