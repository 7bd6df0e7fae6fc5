# Fuzz targets: one program per reader of outside input, built with clang when KIVORA_FUZZ is
# on. In such a build every file is compiled for the fuzzer's coverage and with the address and
# undefined-behaviour sanitizers, so a target reaches into the libraries it reads with.
if(KIVORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KIVORA_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(kivora_fuzz_targets)
endif()

# kivora_fuzz_target(<name> <source> DEPS <target>...)
#   The fuzz program <name> from <source>, which defines LLVMFuzzerTestOneInput. A no-op unless
#   KIVORA_FUZZ is on.
function(kivora_fuzz_target name source)
  if(NOT KIVORA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE kivora_options ${ARG_DEPS})
  add_dependencies(kivora_fuzz_targets ${name})
endfunction()
