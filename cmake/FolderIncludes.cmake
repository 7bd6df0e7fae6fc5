# A layer made of folders (src/ and its domains, framework/ and its folders) declares which of
# its folders each folder may include. This file checks one folder's includes of its own layer:
# included from the build, it checks when configuring and adds a step that checks again whenever
# one of the folder's files changes, before any of the target's compiles; run with `cmake -P` it
# is that step.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# kivora_check_folder_includes(<layer> <folder> <dir> <product_only> <allowed folder>...)
#   Fails on any include of "<layer>/..." from the files under <dir> that names neither
#   <folder> nor an allowed folder; an include of a file at the layer's root is refused too.
#   With <product_only> true, tests (*_test.cpp, *_bench.cpp, *_fuzz.cpp) are not checked.
function(kivora_check_folder_includes layer folder dir product_only)
  set(allowed ${folder} ${ARGN})
  file(GLOB_RECURSE files ${dir}/*.h ${dir}/*.cpp ${dir}/*.in)
  if(product_only)
    list(FILTER files EXCLUDE REGEX "_(test|bench|fuzz)\\.cpp$")
  endif()
  set(refused "")
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${layer}/")
    foreach(line ${lines})
      set(CMAKE_MATCH_1 "")
      string(REGEX MATCH "${layer}/([a-z0-9_]+)/" included "${line}")
      if(NOT CMAKE_MATCH_1 OR NOT CMAKE_MATCH_1 IN_LIST allowed)
        string(STRIP "${line}" line)
        list(APPEND refused "  ${file}: ${line}")
      endif()
    endforeach()
  endforeach()
  if(refused)
    list(JOIN refused "\n" refused)
    list(JOIN allowed ", " allowed)
    message(FATAL_ERROR
      "${layer}/${folder} may include only ${layer}/{${allowed}} (see ${layer}/CMakeLists.txt):\n${refused}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  # -DLAYER=<layer> -DFOLDER=<name> -DDIR=<dir> -DPRODUCT_ONLY=<bool> -DALLOWED=<a;b;...> -DSTAMP=<file>
  kivora_check_folder_includes(${LAYER} ${FOLDER} ${DIR} ${PRODUCT_ONLY} ${ALLOWED})
  file(TOUCH ${STAMP})
  return()
endif()

# kivora_checked_folder(<layer> <folder> <dir> <target>... [PRODUCT_ONLY] ALLOWED <folder>...)
#   Checks the folder now, and before the targets compile whenever one of its files changes.
function(kivora_checked_folder layer folder dir)
  cmake_parse_arguments(ARG "PRODUCT_ONLY" "" "TARGETS;ALLOWED" ${ARGN})
  if(ARG_PRODUCT_ONLY)
    set(product_only ON)
  else()
    set(product_only OFF)
  endif()
  kivora_check_folder_includes(${layer} ${folder} ${dir} ${product_only} ${ARG_ALLOWED})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.cpp ${dir}/*.in)
  string(REPLACE "/" "_" name "${layer}_${folder}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_includes_checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} -DFOLDER=${folder} -DDIR=${dir} -DPRODUCT_ONLY=${product_only}
            "-DALLOWED=${ARG_ALLOWED}" -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/FolderIncludes.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/FolderIncludes.cmake
    COMMENT "Checking the includes of ${layer}/${folder}" VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  foreach(target ${ARG_TARGETS})
    if(TARGET ${target})
      add_dependencies(${target} ${name}_includes)
    endif()
  endforeach()
endfunction()
