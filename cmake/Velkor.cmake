# One place that sets the language standard, warnings and sanitizers for every
# target of the project.

# Line tables are all that symbolised stack traces (the sanitizers' reports,
# the crash report) need; without the types and variables the objects are
# smaller and are compiled and linked faster. A debugger wants them: keep
# VELKOR_DEBUG_INFO=full there.
if(NOT VELKOR_DEBUG_INFO MATCHES "^(full|lines)$")
  message(FATAL_ERROR "VELKOR_DEBUG_INFO is full or lines, not '${VELKOR_DEBUG_INFO}'")
endif()
set(VELKOR_DEBUG_INFO_FLAGS "")
if(VELKOR_DEBUG_INFO STREQUAL "lines")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(VELKOR_DEBUG_INFO_FLAGS -gline-tables-only)
  else()
    set(VELKOR_DEBUG_INFO_FLAGS -g1)
  endif()
endif()
# Every program of the build links with the linker asked for (VELKOR_LINKER:
# mold or lld; empty: the compiler's default). Both link the large sanitizer
# programs several times faster than the default linker, mold about twice
# as fast again as lld.
if(VELKOR_LINKER)
  if(NOT VELKOR_LINKER MATCHES "^(mold|lld)$")
    message(FATAL_ERROR "VELKOR_LINKER is mold, lld or empty, not '${VELKOR_LINKER}'")
  endif()
  if(VELKOR_LINKER STREQUAL "lld")
    find_program(VELKOR_LINKER_EXECUTABLE ld.lld)
  else()
    find_program(VELKOR_LINKER_EXECUTABLE mold)
  endif()
  if(NOT VELKOR_LINKER_EXECUTABLE)
    message(FATAL_ERROR "VELKOR_LINKER is ${VELKOR_LINKER} but it is not installed")
  endif()
  add_link_options(-fuse-ld=${VELKOR_LINKER})
endif()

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
  # After the build type's -g, so that it decides.
  target_compile_options(${target} PRIVATE ${VELKOR_DEBUG_INFO_FLAGS})
  # GCC 12 reports overlapping copies inside the standard library's string
  # code when it inlines deeply at -O3; they are false positives.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VELKOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  get_target_property(type ${target} TYPE)
  if(VELKOR_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    # Every program gets the runtime's default options (see the file).
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/SanitizerOptions.cpp)
    endif()
  endif()
  # Only the libraries and the fuzz targets (velkor_fuzz) carry libFuzzer's
  # instrumentation, not the test programs, benchmarks and tools that link
  # the libraries, which compile and run faster so.
  if(VELKOR_FUZZ AND type STREQUAL "STATIC_LIBRARY")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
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

# What every test program shares: the test libraries, the include folders,
# the project's flags and the folders the tests find their files in. The
# donor of the precompiled header is set up the same way, so that its
# header is valid for every test program.
function(velkor_test_setup name)
  target_link_libraries(${name} PRIVATE test_support GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  velkor_target(${name})
  target_compile_definitions(${name} PRIVATE
    VELKOR_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELKOR_TEST_BUILD_DIR="${PROJECT_BINARY_DIR}")
  # In an optimised build (and in a sanitizer build whose flags optimise)
  # the tests exercise the optimised libraries, which are what the game
  # runs; the test sources themselves (cases, fixtures, fakes) are compiled
  # without optimisation, in about half the time. After the build type's
  # flags, so that it decides.
  if(NOT VELKOR_OPTIMISE_TEST_CODE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# With VELKOR_PCH the test programs share one precompiled header of
# GoogleTest and the standard headers they use most (cmake/TestPch.h); each
# test source would otherwise parse them again. It is built once, by a small
# program of its own compiled with the test programs' flags, and reused by
# every test program. The compiler reads it only where the flags agree, and
# a test program's own definitions do not touch these headers. GCC also
# wants every definition to agree, and refuses the header (an error, with
# the -Winvalid-pch CMake adds) where one differs: a test program that links
# a package defining macros of its own (SDL's _REENTRANT) parses the headers
# itself there, with the same result.
#   velkor_test_pch(name [link ...])
function(velkor_test_pch name)
  if(NOT VELKOR_PCH)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    foreach(link IN LISTS ARGN)
      if(NOT TARGET ${link})
        continue()
      endif()
      get_target_property(definitions ${link} INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(options ${link} INTERFACE_COMPILE_OPTIONS)
      if(definitions OR options MATCHES "(^|;)-D")
        return()
      endif()
    endforeach()
  endif()
  if(NOT TARGET velkor_test_pch)
    set(donor_source ${PROJECT_BINARY_DIR}/velkor_test_pch.cpp)
    file(CONFIGURE OUTPUT ${donor_source} CONTENT "int main() { return 0; }\n")
    add_executable(velkor_test_pch ${donor_source})
    velkor_test_setup(velkor_test_pch)
    target_precompile_headers(velkor_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/TestPch.h)
    # Without the headers' times in it, a header restored by ccache is
    # usable, and the sources that read it are cached (with ccache's
    # sloppiness pch_defines,time_macros, which scripts/test.sh sets).
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(velkor_test_pch PRIVATE -Xclang -fno-pch-timestamp)
    endif()
  endif()
  target_precompile_headers(${name} REUSE_FROM velkor_test_pch)
endfunction()

# A GoogleTest executable registered with CTest:
#   velkor_test(name SOURCES ... LINKS ... [LABELS ...] [COST seconds] [EACH_TEST])
# LABELS name the slices the tests belong to (unit, golden, gl, e2e); a test
# program without them is a unit test. Each test suite of the program is one
# CTest test, named <program>:<suite> (cmake/SuiteTests.cmake); with
# EACH_TEST every test is one, named <suite>.<test>, for programs whose
# tests run long enough to be spread over the processors one by one. COST is
# about how long one of those CTest tests runs under the sanitizers: CTest
# starts the costly tests first, so that the last minutes of a parallel run
# are not one long test alone (once a build folder has run its tests, CTest
# uses the times it measured). Every test program links the shared test
# support and gets the test environment compiled in.
function(velkor_test name)
  cmake_parse_arguments(ARG "EACH_TEST" "COST" "SOURCES;LINKS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  velkor_test_setup(${name})
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  velkor_test_pch(${name} ${ARG_LINKS})
  # The listing runs when CTest starts; a sanitizer build on a small, busy
  # machine can take longer than the default five seconds to list.
  if(ARG_EACH_TEST)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS "${ARG_LABELS}" COST ${ARG_COST})
  else()
    velkor_suite_tests(${name} "${ARG_LABELS}" ${ARG_COST})
  endif()
endfunction()

# Registers one CTest test per test suite of a test program. The program is
# listed when CTest starts, again only once it has been rebuilt.
function(velkor_suite_tests name labels cost)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[$<TARGET_FILE:${name}>]==])
  if(NOT EXISTS [==[${list_file}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${name}>]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake]==])
    velkor_suite_tests_impl(PROGRAM [==[$<TARGET_FILE:${name}>]==] NAME [==[${name}]==]
      WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==] LABELS [==[${labels}]==] COST ${cost}
      TIMEOUT 120 OUT [==[${list_file}]==])
  endif()
  include([==[${list_file}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# A libFuzzer target: velkor_fuzz(name SOURCES ... LINKS ...)
# The libraries and the target's own sources are built with
# -fsanitize=fuzzer-no-link (see velkor_target); only the fuzz program itself
# links libFuzzer's main.
function(velkor_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} test_support)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  velkor_target(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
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
  # The test command's builds compile the benchmarks without running them:
  # there their own sources need no optimisation (the libraries they measure
  # keep theirs). scripts/bench.sh measures in a build of its own, optimised.
  if(NOT VELKOR_OPTIMISE_BENCH_CODE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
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
