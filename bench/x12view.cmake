# x12view_bench: the viewer's formatted output of a 100 MB file beside the
# loader alone, and the set-selection walk over 1,000 and 10,000 sets.
add_executable(x12view_bench ${CMAKE_CURRENT_LIST_DIR}/x12view_bench.cpp)
target_compile_options(x12view_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(x12view_bench PRIVATE zq_x12in_viewer zq_x12in zq_platform)
