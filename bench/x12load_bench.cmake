# x12load_bench: the X12 loader against the npm x12-parser on a 100 MB 837
# and a 100 MB 835 (MB/s, peak memory, ratios).
add_executable(x12load_bench ${CMAKE_CURRENT_LIST_DIR}/x12load_bench.cpp)
target_compile_options(x12load_bench PRIVATE ${ZQ_WARNINGS})
target_compile_definitions(x12load_bench PRIVATE ZQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(x12load_bench PRIVATE zq_x12in)
