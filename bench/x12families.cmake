# x12families_bench: the X12 278 and 834 compiles of a 100,000-claim batch
# against the 837 of the same batch (claims/s, ratio, linearity).
add_executable(x12families_bench ${CMAKE_CURRENT_LIST_DIR}/x12families_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/carrier_fill.cpp)
target_compile_options(x12families_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(x12families_bench PRIVATE zq_x12out zq_database zq_shell_base)
