# batch_reports_bench: the combined balance detail listing (format I) of a
# 10,000- and a 100,000-claim batch (lines/s and the scaling ratio), and the
# opening of the claim selector and the invoice inquiry over 10,000 and
# 1,000,000 invoices (the ratio of the opening times).
add_executable(batch_reports_bench ${CMAKE_CURRENT_LIST_DIR}/batch_reports_bench.cpp)
target_compile_options(batch_reports_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(batch_reports_bench PRIVATE zq_claims_ui zq_claims zq_database zq_gui)
