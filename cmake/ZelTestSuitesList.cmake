# Run by ctest (see ZelTestSuites.cmake): lists the executable's suites and adds one ctest case per suite.
if(NOT EXISTS "${ZEL_SUITE_EXE}")
  add_test("${ZEL_SUITE_TARGET}_NOT_BUILT" "${ZEL_SUITE_CMAKE}" -E false)
  return()
endif()

if(NOT EXISTS "${ZEL_SUITE_TESTS_FILE}" OR "${ZEL_SUITE_EXE}" IS_NEWER_THAN "${ZEL_SUITE_TESTS_FILE}")
  execute_process(
    COMMAND "${ZEL_SUITE_CMAKE}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            "${ZEL_SUITE_EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${ZEL_SUITE_WORKDIR}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(WARNING "Listing the tests of ${ZEL_SUITE_EXE} failed (${result}): ${errors}")
    add_test("${ZEL_SUITE_TARGET}_LIST_FAILED" "${ZEL_SUITE_CMAKE}" -E false)
    return()
  endif()

  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "  +#.*$" "" line "${line}")
    if(line STREQUAL "")
      continue()
    endif()
    # A suite's line ends with "."; anything else (a banner from the test's main) is not a suite.
    if(line MATCHES "^ ")
      string(STRIP "${line}" name)
      list(FIND ZEL_SUITE_ISOLATED "${suite}" isolated)
      if(isolated GREATER -1)
        string(APPEND content "zel_suite_case(\"${suite}.${name}\" \"${suite}.${name}\" 1 0)\n")
      else()
        math(EXPR "count_${suite}" "${count_${suite}} + 1")
      endif()
    elseif(line MATCHES "\\.$")
      string(REGEX REPLACE "\\.$" "" suite "${line}")
      list(FIND ZEL_SUITE_ISOLATED "${suite}" isolated)
      if(isolated EQUAL -1 AND NOT suite MATCHES "^DISABLED_")
        list(APPEND suites "${suite}")
        set("count_${suite}" 0)
      endif()
    endif()
  endforeach()
  # A long suite is split into shards of about ZEL_SUITE_SHARD_SIZE tests, so no one process holds up the run.
  foreach(suite IN LISTS suites)
    math(EXPR shards "(${count_${suite}} + ${ZEL_SUITE_SHARD_SIZE} - 1) / ${ZEL_SUITE_SHARD_SIZE}")
    if(shards LESS_EQUAL 1)
      string(APPEND content "zel_suite_case(\"${suite}\" \"${suite}.*\" 1 0)\n")
    else()
      math(EXPR last "${shards} - 1")
      foreach(i RANGE ${last})
        math(EXPR n "${i} + 1")
        string(APPEND content "zel_suite_case(\"${suite}:${n}\" \"${suite}.*\" ${shards} ${i})\n")
      endforeach()
    endif()
  endforeach()
  file(WRITE "${ZEL_SUITE_TESTS_FILE}" "${content}")
endif()

macro(zel_suite_case name filter shards index)
  add_test("${ZEL_SUITE_TARGET}:${name}" "${ZEL_SUITE_EXE}" "--gtest_filter=${filter}" --gtest_brief=1)
  set_tests_properties("${ZEL_SUITE_TARGET}:${name}" PROPERTIES
    WORKING_DIRECTORY "${ZEL_SUITE_WORKDIR}"
    ENVIRONMENT "${ZEL_SUITE_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
endmacro()
include("${ZEL_SUITE_TESTS_FILE}")
