# x12scan_bench: the transaction manager's scan of a folder holding an 837
# and an 835 of 10,000 and of 100,000 claims (three lines each): rows/s, the
# 10x ratio, and the time of a second scan that finds everything on file.
add_executable(x12scan_bench ${CMAKE_CURRENT_LIST_DIR}/x12scan_bench.cpp)
target_compile_options(x12scan_bench PRIVATE ${ZQ_WARNINGS})
target_include_directories(x12scan_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(x12scan_bench PRIVATE zq_x12tm zq_database)
