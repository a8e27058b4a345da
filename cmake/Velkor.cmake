# One place that sets the language standard, warnings and sanitizers for every
# target of the project.
function(velkor_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -Wall -Wextra
    $<$<COMPILE_LANGUAGE:CXX>:-Wsuggest-override -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast>)
  # Frame pointers in every configuration: the crash report walks the stack
  # by them, and profiles of the optimised build stay readable.
  target_compile_options(${target} PUBLIC -fno-omit-frame-pointer)
  # GCC 12 reports overlapping copies inside the standard library's string
  # code when it inlines deeply at -O3; they are false positives.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VELKOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VELKOR_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(VELKOR_FUZZ)
    target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# A static library of the project: velkor_library(name SOURCES ... LINKS ...)
function(velkor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  if(ARG_PRIVATE_LINKS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINKS})
  endif()
  velkor_target(${name})
endfunction()

# A GoogleTest executable registered with CTest:
#   velkor_test(name SOURCES ... LINKS ... [LABELS ...])
# LABELS name the slices the tests belong to (unit, golden, gl, e2e); a test
# program without them is a unit test. Every test program links the shared
# test support and gets the test environment compiled in.
function(velkor_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} test_support GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  velkor_target(${name})
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  target_compile_definitions(${name} PRIVATE
    VELKOR_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELKOR_TEST_BUILD_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# A libFuzzer target: velkor_fuzz(name SOURCES ... LINKS ...)
# The libraries are built with -fsanitize=fuzzer-no-link (see velkor_target);
# only the fuzz program itself links libFuzzer's main.
function(velkor_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} test_support)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  velkor_target(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(${name} PRIVATE
    VELKOR_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELKOR_TEST_BUILD_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY VELKOR_FUZZ_TARGETS ${name})
endfunction()

# A Google Benchmark executable: velkor_bench(name SOURCES ... LINKS ...)
function(velkor_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} test_support bench_support benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
  velkor_target(${name})
endfunction()

# Adds the named sub-folders of the current source folder, in the order
# given (the layer order of docs/architecture.md, lowest first).
function(velkor_add_subfolders)
  foreach(child ${ARGN})
    add_subdirectory(${child})
  endforeach()
endfunction()
