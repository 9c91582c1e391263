# cmake -DCTEST=ctest -DBUILD_DIR=DIR -P CheckTimeouts.cmake: fails naming the tests of the build
# in DIR that have no TIMEOUT property.
execute_process(COMMAND "${CTEST}" --show-only=json-v1 WORKING_DIRECTORY "${BUILD_DIR}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)

if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests (status ${status})")
endif()

string(JSON count LENGTH "${listing}" tests)
set(untimed "")
math(EXPR last "${count} - 1")

foreach(i RANGE ${last})
    string(JSON name GET "${listing}" tests ${i} name)
    string(JSON properties ERROR_VARIABLE none GET "${listing}" tests ${i} properties)
    set(timed FALSE)

    if(NOT none)
        string(JSON propertyCount LENGTH "${properties}")
        math(EXPR lastProperty "${propertyCount} - 1")

        foreach(p RANGE ${lastProperty})
            string(JSON property GET "${properties}" ${p} name)
            if(property STREQUAL "TIMEOUT")
                set(timed TRUE)
            endif()
        endforeach()
    endif()

    if(NOT timed)
        list(APPEND untimed "${name}")
    endif()
endforeach()

if(untimed)
    list(LENGTH untimed untimedCount)
    string(REPLACE ";" "\n  " untimed "${untimed}")
    message(FATAL_ERROR "${untimedCount} of ${count} tests have no time limit:\n  ${untimed}")
endif()

message(STATUS "all ${count} tests have a time limit")
