# recon_bench: the carrier reconciliation lines built over N qdb230 rows
# (and N/10); rows/s for both and the ratio of the rates (1.0: linear).
add_executable(recon_bench ${CMAKE_CURRENT_LIST_DIR}/recon_bench.cpp)
target_compile_options(recon_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(recon_bench PRIVATE zq_forms_reports zq_database)
