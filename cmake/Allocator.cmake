# mv_allocator: jemalloc as the allocator of a program, with its options
# (src/platform/memory/jemalloc_conf.cpp). Linked into the program, the tools, the
# tests and the benches, so that every figure and every test runs on the allocator
# the program runs on. Not into the start-up bench's empty window
# (bench/ventana_vacia.cpp), which stands for a plain Qt program.
find_library(JEMALLOC_LIBRARY NAMES jemalloc REQUIRED)
add_library(mv_allocator INTERFACE)
target_sources(mv_allocator INTERFACE ${PROJECT_SOURCE_DIR}/src/platform/memory/jemalloc_conf.cpp)
# Kept even though no symbol of it is named: its malloc replaces the C library's.
target_link_libraries(mv_allocator INTERFACE "-Wl,--push-state,--no-as-needed" ${JEMALLOC_LIBRARY} "-Wl,--pop-state")
