# Compares the pad pictures (the eight-number lines of "show") of two expected files; cmake -P
# script. A model's scenario runs the script of the reference scenario, so its pictures must match.
function(read_pictures file result)
    file(STRINGS ${file} lines REGEX "^[0-9]+( [0-9]+)( [0-9]+)( [0-9]+)( [0-9]+)( [0-9]+)( [0-9]+)( [0-9]+)$")
    set(${result} "${lines}" PARENT_SCOPE)
endfunction()

read_pictures(${REFERENCE} reference)
read_pictures(${OTHER} other)

if(NOT reference)
    message(FATAL_ERROR "${REFERENCE} shows no pictures")
endif()

if(NOT other STREQUAL reference)
    string(REPLACE ";" "\n" reference_text "${reference}")
    string(REPLACE ";" "\n" other_text "${other}")
    message(FATAL_ERROR "The pictures of ${OTHER} differ from those of ${REFERENCE}:\n"
                        "${other_text}\n--- expected ---\n${reference_text}")
endif()
