# Runs when CTest starts (through the include file velkor_suite_tests
# writes): lists a GoogleTest program's tests and writes one CTest test per
# test suite into a file that CTest then reads. A suite runs in one process
# with --gtest_filter=<suite>.*; its test is named <program>:<suite>, so
# suites of the same name in two programs stay apart.
#
# One process per suite instead of one per test: a sanitizer-built test
# program costs about a third of a second of CPU to start and end, which
# across a thousand tests outweighed the tests themselves.
function(velkor_suite_tests_impl)
  cmake_parse_arguments(ARG "" "PROGRAM;NAME;WORKDIR;COST;OUT;TIMEOUT" "LABELS" ${ARGN})
  execute_process(
    COMMAND "${ARG_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${ARG_WORKDIR}"
    TIMEOUT ${ARG_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE "\n" "\n    " listing_errors "${listing_errors}")
    message(FATAL_ERROR "Listing the tests of ${ARG_PROGRAM} failed (${result}):\n    ${listing_errors}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(current "")
  foreach(line IN LISTS lines)
    # A suite line ends in '.', perhaps followed by a comment naming the
    # type of a typed suite; a test line starts with two blanks.
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(current "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  [^ ]" AND NOT current STREQUAL "")
      # CTest reads this file without the project's policies: no IN_LIST.
      list(FIND suites "${current}" known)
      if(known EQUAL -1)
        list(APPEND suites "${current}")
      endif()
    endif()
  endforeach()
  if(suites STREQUAL "")
    message(FATAL_ERROR "${ARG_PROGRAM} lists no tests")
  endif()
  set(script "")
  foreach(suite IN LISTS suites)
    set(test "${ARG_NAME}:${suite}")
    string(APPEND script
      "add_test([==[${test}]==] [==[${ARG_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${ARG_WORKDIR}]==]"
      " LABELS [==[${ARG_LABELS}]==] COST ${ARG_COST})\n")
  endforeach()
  file(WRITE "${ARG_OUT}" "${script}")
endfunction()
