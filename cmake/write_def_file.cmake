# Writes the module definition of the 32-bit Windows library from the functions that its objects define.
#
# The compiler calls a standard-call function XOI_SOLVE@4, after the bytes of its arguments. Callers look for it as
# XOI_SOLVE or as _XOI_SOLVE@4, so both are exported as aliases.
#
#     cmake -DNM=... -DOBJECTS=... -DOUTPUT=... -P write_def_file.cmake

execute_process(COMMAND ${NM} --defined-only --extern-only ${OBJECTS} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL " T _XO[A-Z0-9_]+@[0-9]+" functions "${symbols}")

set(exports "")
foreach(function IN LISTS functions)
    string(REGEX MATCH "_(([A-Z0-9_]+)@[0-9]+)" match "${function}")
    string(APPEND exports "    ${CMAKE_MATCH_2} = ${CMAKE_MATCH_1}\n    _${CMAKE_MATCH_1} = ${CMAKE_MATCH_1}\n")
endforeach()
file(WRITE ${OUTPUT} "LIBRARY xolner.dll\nEXPORTS\n${exports}")
