# x12compile_bench: the X12 837 compile of a 100,000-claim carrier batch (3
# lines each) against a 10,000-claim batch (claims/s, MB/s, ratio).
add_executable(x12compile_bench ${CMAKE_CURRENT_LIST_DIR}/x12compile_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/carrier_fill.cpp)
target_compile_options(x12compile_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(x12compile_bench PRIVATE zq_x12out zq_database zq_shell_base)
