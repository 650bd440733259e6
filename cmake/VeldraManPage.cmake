# Writes a man page from a command's own --help, so the two never disagree.
# Run as a script:
#   cmake -DVELDRA=<veldra> -DSUBCOMMAND=<segment|batch|dict|train|> \
#         -DVERSION=<x.y> -DOUT=<file.1> -P VeldraManPage.cmake
# An empty SUBCOMMAND writes veldra(1) from `veldra --help`; -DGUI=ON
# writes veldra-gui(1) from `veldra-gui --help` (VELDRA names veldra-gui).
if(GUI)
  set(page "veldra-gui")
  execute_process(COMMAND ${VELDRA} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  set(summary "segment a work directory of Chinese documents in a dialog")
elseif(SUBCOMMAND)
  set(page "veldra-${SUBCOMMAND}")
  execute_process(COMMAND ${VELDRA} ${SUBCOMMAND} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  # The one-line summary comes from the command list of `veldra --help`.
  execute_process(COMMAND ${VELDRA} --help OUTPUT_VARIABLE overview)
  string(REGEX MATCH "\n  ${SUBCOMMAND} +([^\n]*)" line "${overview}")
  set(summary "${CMAKE_MATCH_1}")
else()
  set(page "veldra")
  execute_process(COMMAND ${VELDRA} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status)
  set(summary "cut Chinese text into words")
endif()
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${VELDRA} ${SUBCOMMAND} --help failed")
endif()

# roff: a backslash is \e, and a line may not begin with a dot or quote.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TOUPPER "${page}" title)
set(see "")
if(SUBCOMMAND OR GUI)
  set(see ".SH SEE ALSO\nveldra(1)\n")
else()
  set(see ".SH SEE ALSO\nveldra-batch(1), veldra-segment(1), veldra-dict(1), veldra-train(1)\n")
endif()
file(WRITE "${OUT}"
".TH ${title} 1 \"\" \"veldra ${VERSION}\" \"User Commands\"
.SH NAME
${page} \\- ${summary}
.SH DESCRIPTION
.nf
${help}.fi
${see}")
