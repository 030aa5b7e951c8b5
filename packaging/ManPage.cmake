# cmake -DPROGRAM=... -DNAME=... -DSECTION=... -DSUMMARY=... -DOUT=... -P ManPage.cmake
# Writes OUT (gzip'd roff) from PROGRAM --help and, for each of its
# sub-commands, PROGRAM SUB --help: the page says what --help says.
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()

function(roff_escape in out)
  string(REPLACE "\\" "\\e" text "${in}")
  # A line starting with . or ' would be a roff request.
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" upper)
roff_escape("${help}" body)
set(page ".TH ${upper} ${SECTION} \"\" \"${NAME} ${VERSION}\" \"${MANUAL}\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${SUMMARY}\n.SH DESCRIPTION\n.nf\n${body}.fi\n")

# CLI11 lists sub-commands under "Subcommands:", one per line, indented.
string(REGEX MATCH "Subcommands:\n(  [a-z-]+[^\n]*\n)+" block "${help}")
string(REGEX MATCHALL "\n  [a-z-]+" subs "${block}")
if(subs)
  string(APPEND page ".SH COMMANDS\n")
endif()
foreach(sub IN LISTS subs)
  string(STRIP "${sub}" sub)
  execute_process(COMMAND ${PROGRAM} ${sub} --help OUTPUT_VARIABLE subhelp RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    roff_escape("${subhelp}" subbody)
    string(APPEND page ".SS ${NAME} ${sub}\n.nf\n${subbody}.fi\n")
  endif()
endforeach()

get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
string(REGEX REPLACE "\\.gz$" "" plain "${OUT}")
file(WRITE "${plain}" "${page}")
# -n: no name or time stamp, so the package is reproducible.
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${plain} failed")
endif()
