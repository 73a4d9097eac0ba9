# format_bench: FORMAT ...,TXT of a 100 MB 837 beside the loader alone
# (MB/s and peak memory, each run in a child process).
add_executable(format_bench ${CMAKE_CURRENT_LIST_DIR}/format_bench.cpp)
target_compile_options(format_bench PRIVATE ${ZQ_WARNINGS})
target_include_directories(format_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(format_bench PRIVATE zq_translator zq_x12in_viewer zq_x12in zq_platform)
