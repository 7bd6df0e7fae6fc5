# kivora_wide_lanes(<target> SOURCES <source>... DEPS <target>...)
#   Builds pixel-lane sources a second time, for eight AVX2 lanes, and links that build into
#   <target> beside the four-lane one. Both builds share the lane code's source; the second
#   defines HOST_GPU_WIDE_LANES and so puts its names in the `wide_lanes` namespaces.
#
#   The second build's objects are joined into one object whose only global symbols are those
#   of the `wide_lanes` namespaces. The inline functions and templates that it compiles with
#   AVX2 instructions (the standard library's, the framework's headers') would otherwise be
#   merged with the four-lane build's copies of the same name, and code meant for every
#   processor could end up calling an AVX2 copy.
include_guard(GLOBAL)

find_program(KIVORA_LD_BFD ld.bfd REQUIRED)
find_program(KIVORA_OBJCOPY objcopy REQUIRED)

function(kivora_wide_lanes target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(objects ${target}_wide_lanes)
  add_library(${objects} OBJECT ${ARG_SOURCES})
  target_link_libraries(${objects} PRIVATE kivora_options ${ARG_DEPS})
  kivora_compile_in_batches(${objects})
  # No -mfma: a fused multiply-add rounds once where the four-lane build rounds twice, and
  # the pixels of both builds must be the same.
  # -fno-gnu-unique makes g++'s static members and locals of inline code plain weak symbols (as
  # clang's are), which the joining below can make the object's own.
  target_compile_options(${objects} PRIVATE -mavx2 -ffp-contract=off -fno-fast-math -Wno-psabi
                         $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_compile_definitions(${objects} PRIVATE HOST_GPU_WIDE_LANES)

  set(joined ${CMAKE_CURRENT_BINARY_DIR}/${target}_wide_lanes.o)
  add_custom_command(OUTPUT ${joined}
    COMMAND ${KIVORA_LD_BFD} -r --force-group-allocation -o ${joined}.all $<TARGET_OBJECTS:${objects}>
    COMMAND ${KIVORA_OBJCOPY} --wildcard --keep-global-symbol=*wide_lanes* ${joined}.all ${joined}
    DEPENDS ${objects} $<TARGET_OBJECTS:${objects}>
    COMMENT "Joining the eight-lane build of ${target}"
    COMMAND_EXPAND_LISTS VERBATIM)
  set_source_files_properties(${joined} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE ${joined})
endfunction()
