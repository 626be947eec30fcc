# Writes the module definitions of the 32-bit Windows library from the functions that its objects define.
#
# The compiler calls a standard-call function XOI_SOLVE@4, after the bytes of its arguments. Programs that load the
# library look for XOI_SOLVE or for _XOI_SOLVE@4, so xolner.def exports both as aliases. Programs that are linked
# against it refer to the compiler's name, so imports.def lists those for the import library.
#
#     cmake -DNM=... -DOBJECTS=... -P write_def_files.cmake

execute_process(COMMAND ${NM} --defined-only --extern-only ${OBJECTS} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL " T _XO[A-Z0-9_]+@[0-9]+" functions "${symbols}")

set(exports "LIBRARY xolner.dll\nEXPORTS\n")
set(imports "${exports}")
foreach(function IN LISTS functions)
    string(REGEX MATCH "_(([A-Z0-9_]+)@[0-9]+)" match "${function}")
    string(APPEND exports "    ${CMAKE_MATCH_2} = ${CMAKE_MATCH_1}\n    _${CMAKE_MATCH_1} = ${CMAKE_MATCH_1}\n")
    string(APPEND imports "    ${CMAKE_MATCH_1}\n")
endforeach()
file(WRITE xolner.def "${exports}")
file(WRITE imports.def "${imports}")
