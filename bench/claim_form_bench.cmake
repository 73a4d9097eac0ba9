# claim_form_bench: claim screen 139 opened on a six-line claim and saved,
# with 10,000 and with 1,000,000 invoices on file; times for both sizes and
# the ratio of their times.
add_executable(claim_form_bench ${CMAKE_CURRENT_LIST_DIR}/claim_form_bench.cpp)
target_compile_options(claim_form_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(claim_form_bench PRIVATE zq_claims_ui zq_claims zq_database zq_gui)
