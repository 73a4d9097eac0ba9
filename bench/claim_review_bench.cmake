# claim_review_bench: every box of the six claim review pages gathered for
# one claim, with 10,000 and with 1,000,000 invoices on file; ms per claim
# and the ratio of the two sizes.
add_executable(claim_review_bench ${CMAKE_CURRENT_LIST_DIR}/claim_review_bench.cpp)
target_compile_options(claim_review_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(claim_review_bench PRIVATE zq_review zq_claims zq_database)
