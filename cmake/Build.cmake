# Shared compile settings and the one way a folder becomes a library with its tests.

# Debug information as line tables: enough for stack traces of crashes, sanitizer reports and
# profiles. Full information cost a third of a file's compile time and most of each test
# program's link; -DKIVORA_DEBUG_INFO=-g brings it back for a session in the debugger.
set(KIVORA_DEBUG_INFO "-g1" CACHE STRING "Debug information flag of Debug and RelWithDebInfo builds")
add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:${KIVORA_DEBUG_INFO}>)

# lld links the large test programs several times faster than the default linker.
find_program(KIVORA_LLD ld.lld)
if(KIVORA_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The program proper is a shared library (src/main says why): everything that goes into it is
# position independent, and, as in an executable, calls within it are not open to
# interposition, so the optimiser still inlines them.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_library(kivora_options INTERFACE)
# Every program here is threaded. -pthread on every file (not only on those whose libraries ask
# for it) also gives all of them one set of predefined macros, which the precompiled header needs.
target_compile_options(kivora_options INTERFACE -Wall -Wextra -pthread -fno-semantic-interposition)
target_link_options(kivora_options INTERFACE -pthread)
target_include_directories(kivora_options INTERFACE ${PROJECT_SOURCE_DIR})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Four of g++ 12's warnings that work from what the optimiser inlined are wrong throughout this
  # code: a std::optional member read "uninitialised" wherever its engaged flag's test is inlined
  # away (GCC bug 80635), and a std::string built by `+` or an append taken for a copy past its
  # small buffer (array-bounds, stringop-overflow, stringop-overread), since the grow branch is not followed. They
  # fired on dozens of correct lines in every library. The sanitizer build checks bounds and
  # reads at run time, and the clang build keeps its own forms of these warnings.
  target_compile_options(kivora_options INTERFACE -Wno-maybe-uninitialized -Wno-array-bounds
    -Wno-stringop-overflow -Wno-stringop-overread)
endif()
# CI alone fails on warnings, so that a new one cannot land while a newer compiler on a user's
# machine, with warnings of its own, still builds.
if(KIVORA_WERROR)
  target_compile_options(kivora_options INTERFACE -Werror)
endif()
if(KIVORA_SANITIZE)
  target_compile_options(kivora_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kivora_options INTERFACE -fsanitize=address,undefined)
endif()

# kivora_compile_in_batches(<target>)
#   In Debug builds the target's files compile in batches of sixteen, one translation unit each:
#   the headers they share are parsed and their inline code generated once per batch instead of
#   once per file. Unoptimised and sanitized, generating that shared inline code is most of a
#   batch's time: sixteen files to a batch build in about three quarters of the time of two
#   batches of eight, in a little more memory (2.1 GB for a test batch instead of 1.9). So names
#   at file scope (helpers, constants in unnamed namespaces) must differ between the files of
#   one target; what several files share belongs in a header. Optimised builds compile file by
#   file: in batches the optimiser inlines differently, and the layout engine's and the scene's
#   hot paths ran a quarter to a half more instructions.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(kivora_batches_default ON)
else()
  set(kivora_batches_default OFF)
endif()
option(KIVORA_COMPILE_IN_BATCHES "Compile each target's files in batches" ${kivora_batches_default})
function(kivora_compile_in_batches target)
  if(KIVORA_COMPILE_IN_BATCHES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# The App's and the window's headers bring in most of the framework: parsing them was about half
# of the compile time of each file that includes them, in the framework, the kit and the app's UI
# alike (6 s of a UI file's 13, optimised). A library with eight or more such files starts them
# from these headers precompiled (kivora_precompile_for_includers); for fewer, making the
# precompiled header (20 s more than the library's own) costs more than it saves.
set(kivora_framework_headers
  ${PROJECT_SOURCE_DIR}/framework/app/app.h ${PROJECT_SOURCE_DIR}/framework/window/window.h)
# Logging and results are the project's vocabulary, in most files of every library: parsed once
# per build (with the formatting library they bring) instead of once per file.
set(kivora_vocabulary_headers ${PROJECT_SOURCE_DIR}/base/log.h ${PROJECT_SOURCE_DIR}/base/result.h)

# kivora_share_precompiled_header(<target> <header path>...)
#   The headers are precompiled once per build: the first library that asks for them makes the
#   precompiled header, and every later one starts from that one instead of making the same again
#   (4 s a library optimised, 23 s with the App and the window). Layers are added lowest first and
#   a library that includes the headers links the one that made them, so its compile settings hold
#   all of that one's, as the compiler asks of a precompiled header it takes: where they do not,
#   the build fails (-Winvalid-pch) rather than parsing the headers again unseen.
function(kivora_share_precompiled_header target)
  string(MD5 headers_key "${ARGN}")
  get_property(maker GLOBAL PROPERTY kivora_precompiled_header_${headers_key})
  if(maker)
    target_precompile_headers(${target} REUSE_FROM ${maker})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY kivora_precompiled_header_${headers_key} ${target})
  endif()
endfunction()

# kivora_library(<name> DIRS <dir>... [DEPS <target>...] [TEST_DEPS <target>...]
#                [TEST_PRECOMPILE <header path>...])
#   Builds every .cpp under the folders, except *_test.cpp, *_fuzz.cpp and *_bench.cpp,
#   into one static library, and every *_test.cpp into one gtest binary <name>_tests.
function(kivora_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;TEST_DEPS;EXCLUDE_DIRS;TEST_PRECOMPILE" ${ARGN})
  set(sources "")
  set(tests "")
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(ex ${ARG_EXCLUDE_DIRS})
    list(FILTER sources EXCLUDE REGEX "^${ex}/")
  endforeach()
  set(tests ${sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "(_test|_fuzz|_bench|/main)\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC kivora_options ${ARG_DEPS})
    kivora_compile_in_batches(${name})
    kivora_count_includers(framework_includers "${sources}" ${kivora_framework_headers})
    if(framework_includers GREATER_EQUAL 8)
      kivora_precompile_for_includers(${name} ${kivora_framework_headers})
    else()
      kivora_share_precompiled_header(${name} ${kivora_vocabulary_headers})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE kivora_options ${ARG_DEPS})
  endif()
  if(KIVORA_TESTS AND tests)
    kivora_test_program(${name}_tests ${tests} PRECOMPILE ${ARG_TEST_PRECOMPILE})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS})
  endif()
endfunction()

# kivora_test_program(<name> <source>... [PRECOMPILE <header path>...])
#   A gtest program whose tests ctest finds when it runs them. Its files start from the test
#   framework's headers precompiled once per build (they took ~3 s of every test file). Headers
#   that most of its batches include and that take seconds to parse can be precompiled with
#   them, for this program alone.
function(kivora_test_program name)
  cmake_parse_arguments(ARG "" "" "PRECOMPILE" ${ARGN})
  if(NOT TARGET kivora_test_pch)
    add_library(kivora_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
    # Compiled like the test programs that start from it, which are not position independent.
    set_target_properties(kivora_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_link_libraries(kivora_test_pch PRIVATE kivora_options GTest::gmock)
    target_precompile_headers(kivora_test_pch PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  kivora_compile_in_batches(${name})
  target_link_libraries(${name} PRIVATE kivora_options GTest::gmock GTest::gtest_main)
  if(ARG_PRECOMPILE)
    target_precompile_headers(${name} PRIVATE <gmock/gmock.h> <gtest/gtest.h> ${ARG_PRECOMPILE})
  else()
    target_precompile_headers(${name} REUSE_FROM kivora_test_pch)
  endif()
  # Each test runs in a process of its own: linked without position independence, a test
  # program starts without the loader first relocating its hundreds of thousands of pointers.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_options(${name} PRIVATE -no-pie)
  # Through the precompiled header, g++ 12 no longer treats the standard library's string
  # copies as system code and, optimising, reports its known false positives on concatenated
  # strings (GCC bug 105329).
  target_compile_options(${name} PRIVATE
    "$<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overflow>")
  # A sanitized test program on a machine busy with builds can take longer than the default
  # five seconds just to list its tests, and a listing cut short fails the whole run.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "KIVORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# kivora_precompile_for_includers(<target> <header path>...)
#   The target's files that include one of the headers start from all of them precompiled once
#   per build; its other files compile as they are, so none of them leans on an include it does
#   not write. Worth it for headers that pull in much of a library. Which files include them is
#   read when configuring: a file that takes up such an include later gains the speed then. In
#   batches, every batch of the target starts from them.
function(kivora_precompile_for_includers target)
  kivora_share_precompiled_header(${target} ${kivora_vocabulary_headers} ${ARGN})
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    kivora_count_includers(includes ${source} ${ARGN})
    if(NOT includes)
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# kivora_count_includers(<out> <sources> <header path>...)
#   How many of the sources include one of the headers, spelt from the project's root.
function(kivora_count_includers out sources)
  set(spellings "")
  foreach(header ${ARGN})
    file(RELATIVE_PATH spelling ${PROJECT_SOURCE_DIR} ${header})
    string(REPLACE "." "\\." spelling "${spelling}")
    list(APPEND spellings "${spelling}")
  endforeach()
  list(JOIN spellings "|" alternatives)
  set(count 0)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${alternatives})\"")
    if(includes)
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
endfunction()
