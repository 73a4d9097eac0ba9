# export_pg_bench: the X12 export to PostgreSQL (ODBC), CSV and DBF beside
# psql \copy of the same rows on a server of its own (rows/s, ratios).
add_executable(export_pg_bench ${CMAKE_CURRENT_LIST_DIR}/export_pg_bench.cpp)
target_compile_options(export_pg_bench PRIVATE ${ZQ_WARNINGS})
target_include_directories(export_pg_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(export_pg_bench PRIVATE zq_x12in_837 zq_x12in zq_platform)
