# The translation is complete: lupdate, run over the sources as the update_translations target runs it but into a
# copy, leaves no entry unfinished (a text without its translation, or new in the sources) and none obsolete or
# vanished (a translation whose text the sources no longer have). The file in the tree is left untouched.
#   cmake -DLUPDATE=... -DTS=translations/x_kk.ts -DWORK=<dir> -DSOURCES=<dir|dir> -P CheckTranslations.cmake
foreach(v LUPDATE TS WORK SOURCES)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "CheckTranslations: ${v} not set")
    endif()
endforeach()
string(REPLACE "|" ";" SOURCES "${SOURCES}")
get_filename_component(name "${TS}" NAME)
file(MAKE_DIRECTORY "${WORK}")
set(copy "${WORK}/${name}")
configure_file("${TS}" "${copy}" COPYONLY)
execute_process(COMMAND "${LUPDATE}" -locations none ${SOURCES} -ts "${copy}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${rc}):\n${out}${err}")
endif()
# Each entry that lupdate marks, with its source text, so that the message names what is missing.
file(READ "${copy}" ts)
string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<oldsource>[^<]*</oldsource>[^<]*)?(<comment>[^<]*</comment>[^<]*)?<translation type=\"(unfinished|obsolete|vanished)\""
       marked "${ts}")
if(marked)
    set(report "")
    foreach(m IN LISTS marked)
        string(REGEX REPLACE "<source>([^<]*)</source>.*type=\"([a-z]+)\"" "  \\2: \\1" line "${m}")
        string(APPEND report "${line}\n")
    endforeach()
    message(FATAL_ERROR "${name}: entries to finish or remove (run the update_translations target, then translate):\n${report}")
endif()
message(STATUS "${name}: every entry finished, none obsolete")
