# The client's domains may include only the domains src/CMakeLists.txt allows them. This file
# checks a domain's folder: included from the build it checks when configuring; run with
# `cmake -P` it checks again whenever one of the domain's files changes, before any compiles.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# kivora_check_domain_includes(<domain> <folder> <allowed domain>...)
function(kivora_check_domain_includes domain folder)
  set(allowed ${domain} ${ARGN})
  file(GLOB_RECURSE files ${folder}/*.h ${folder}/*.cpp ${folder}/*.in)
  set(refused "")
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]src/")
    foreach(line ${lines})
      string(REGEX MATCH "src/([a-z0-9_]+)/" included "${line}")
      if(NOT CMAKE_MATCH_1 IN_LIST allowed)
        string(STRIP "${line}" line)
        list(APPEND refused "  ${file}: ${line}")
      endif()
    endforeach()
  endforeach()
  if(refused)
    list(JOIN refused "\n" refused)
    list(JOIN allowed ", " allowed)
    message(FATAL_ERROR
      "src/${domain} may include only src/{${allowed}} (see src/CMakeLists.txt):\n${refused}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  # -DDOMAIN=<name> -DFOLDER=<folder> -DALLOWED=<a;b;...> -DSTAMP=<file>
  kivora_check_domain_includes(${DOMAIN} ${FOLDER} ${ALLOWED})
  file(TOUCH ${STAMP})
endif()
