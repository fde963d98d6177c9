# quorvel_wayland_protocol(TARGET XML): the client header and glue code of a Wayland protocol,
# written by wayland-scanner into the build folder, added to TARGET with the header's folder
# on its include path. The header is named after the XML: fractional-scale-v1.xml gives
# fractional-scale-v1-client-protocol.h.
# The glue code is C, which wayland-scanner writes.
enable_language(C)
find_program(QUORVEL_WAYLAND_SCANNER wayland-scanner)

function(quorvel_wayland_protocol target xml)
  if(NOT QUORVEL_WAYLAND_SCANNER)
    message(FATAL_ERROR "wayland-scanner is missing (Debian: libwayland-dev)")
  endif()
  if(NOT EXISTS ${xml})
    message(FATAL_ERROR "${xml} is missing (Debian: wayland-protocols)")
  endif()
  get_filename_component(name ${xml} NAME_WE)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  set(header ${folder}/${name}-client-protocol.h)
  set(code ${folder}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${QUORVEL_WAYLAND_SCANNER} client-header ${xml} ${header}
    DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${QUORVEL_WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  target_sources(${target} PRIVATE ${header} ${code})
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
