# Compresses FILE into FILE.gz as Debian's tools do: gzip at its best, with no name or time stamp
# in the header, so that the same text always gives the same bytes. Sets OUT to FILE.gz, or to
# nothing when there is no gzip.
find_program(TANDREL_GZIP gzip)
function(tandrel_gzip file out)
    if(NOT TANDREL_GZIP)
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    execute_process(COMMAND ${TANDREL_GZIP} -9 -n -c ${file}
        OUTPUT_FILE ${file}.gz
        RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${file}")
    endif()
    set(${out} ${file}.gz PARENT_SCOPE)
endfunction()
