# mv_allocator: the allocator that the programs, the tools, the tests and the benches
# are linked with; not the start-up bench's empty window (bench/ventana_vacia.cpp),
# which stands for a plain Qt program.
#   -DMVPAGOS_ALLOCATOR=system    the C library's malloc (the default)
#   -DMVPAGOS_ALLOCATOR=jemalloc  jemalloc with its default options, to compare
# A sanitizer build (-fsanitize=... in CMAKE_CXX_FLAGS) always takes the system
# allocator: the sanitizers put their own malloc in its place.
set(MVPAGOS_ALLOCATOR system CACHE STRING "The programs' allocator: system or jemalloc")
set_property(CACHE MVPAGOS_ALLOCATOR PROPERTY STRINGS system jemalloc)

add_library(mv_allocator INTERFACE)
if(NOT MVPAGOS_ALLOCATOR MATCHES "^(system|jemalloc)$")
  message(FATAL_ERROR "MVPAGOS_ALLOCATOR is system or jemalloc, not '${MVPAGOS_ALLOCATOR}'")
elseif(MVPAGOS_ALLOCATOR STREQUAL "jemalloc" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  message(STATUS "Allocator: system (a sanitizer build does not take jemalloc)")
elseif(MVPAGOS_ALLOCATOR STREQUAL "jemalloc")
  find_library(JEMALLOC_LIBRARY NAMES jemalloc REQUIRED)
  # Kept even though no symbol of it is named: its malloc replaces the C library's.
  target_link_libraries(mv_allocator INTERFACE "-Wl,--push-state,--no-as-needed" ${JEMALLOC_LIBRARY} "-Wl,--pop-state")
  message(STATUS "Allocator: jemalloc")
endif()
