# codes_import_bench: diagnosis code imports of 10,000 and 100,000 codes in
# each exchange format.
add_executable(codes_import_bench ${CMAKE_CURRENT_LIST_DIR}/codes_import_bench.cpp)
target_link_libraries(codes_import_bench PRIVATE zq_code_maint zq_database)
target_compile_options(codes_import_bench PRIVATE ${ZQ_WARNINGS})
