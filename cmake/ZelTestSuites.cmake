# zel_add_suite_tests(<target> [ISOLATED <suite>...] [ENVIRONMENT <var=value>...]): ctest runs each GoogleTest suite
# of <target> as one case (one process for all the suite's tests), so the many small tests don't each pay the start of
# the test executable. The suites named ISOLATED run one process per test. The list is read from the executable when
# ctest starts and again only after the executable changes. A failing test is still named in the output.
function(zel_add_suite_tests target)
  cmake_parse_arguments(ARG "" "" "ISOLATED;ENVIRONMENT" ${ARGN})
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT "\
set(ZEL_SUITE_EXE \"$<TARGET_FILE:${target}>\")
set(ZEL_SUITE_TARGET \"${target}\")
set(ZEL_SUITE_TESTS_FILE \"${tests_file}\")
set(ZEL_SUITE_ISOLATED \"${ARG_ISOLATED}\")
set(ZEL_SUITE_ENVIRONMENT \"${ARG_ENVIRONMENT}\")
set(ZEL_SUITE_SHARD_SIZE 20)
set(ZEL_SUITE_CMAKE \"${CMAKE_COMMAND}\")
set(ZEL_SUITE_WORKDIR \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/ZelTestSuitesList.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
