# batch_bench: released claims collected into carrier batches (create,
# gather, check and file) for 10,000 and 100,000 claims; claims/s and the
# scaling ratio.
add_executable(batch_bench ${CMAKE_CURRENT_LIST_DIR}/batch_bench.cpp)
target_compile_options(batch_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(batch_bench PRIVATE zq_claims zq_database)
