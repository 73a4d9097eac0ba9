# dbf_bench: the table engine on a 1,000,000-row table with two indexes.
add_executable(dbf_bench ${CMAKE_CURRENT_LIST_DIR}/dbf_bench.cpp)
target_link_libraries(dbf_bench PRIVATE zq_platform)
target_compile_options(dbf_bench PRIVATE ${ZQ_WARNINGS})
