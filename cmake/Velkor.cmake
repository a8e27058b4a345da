# One place that sets the language standard, warnings and sanitizers for every
# target of the project.

# The sources that are compiled on their own in a unity build, listed once
# in cmake/UnityExclusions.cmake.
include(UnityExclusions)
function(velkor_unity_exclusions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE full)
    cmake_path(RELATIVE_PATH full BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    if(relative IN_LIST VELKOR_UNITY_EXCLUDED)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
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
  # Unity batches: a target's sources are compiled a few at a time in one
  # translation unit, so the headers they share are parsed once per batch.
  # A source that cannot share a unit with others is marked
  # SKIP_UNITY_BUILD_INCLUSION in its folder.
  if(VELKOR_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELKOR_UNITY_BATCH})
    velkor_unity_exclusions(${target})
    # GCC takes a source included into a batch for a header and then warns
    # about a class of a named namespace holding a type of the file's
    # anonymous namespace, which is sound in a source of its own.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    # Clang judges a private field unused only in a unit that defines every
    # member of its class, which a batch may do where no single source does;
    # the warnings stay those of a build without batches.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(${target} PRIVATE -Wno-unused-private-field)
    endif()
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
  # The listing runs when CTest starts; a sanitizer build on a small, busy
  # machine can take longer than the default five seconds to list.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS "${ARG_LABELS}")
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
  # The engine stacks of tests/support without their GoogleTest helpers.
  target_compile_definitions(${name} PRIVATE VELKOR_SUPPORT_NO_GTEST)
  velkor_target(${name})
  # Every benchmark joins the "benchmarks" target, which scripts/bench.sh builds.
  set_property(GLOBAL APPEND PROPERTY VELKOR_BENCHMARKS ${name})
endfunction()

# Adds the named sub-folders of the current source folder, in the order
# given (the layer order of docs/architecture.md, lowest first).
function(velkor_add_subfolders)
  foreach(child ${ARGN})
    add_subdirectory(${child})
  endforeach()
endfunction()
