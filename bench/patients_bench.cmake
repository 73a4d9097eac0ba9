# patients_bench: "Select Patient" over 10,000 and 999,000 persons (the
# person id holds 6 digits): the first page, seeks by name and by SSN, and
# "Add Patient"; rates for both sizes and the ratio of their times.
add_executable(patients_bench ${CMAKE_CURRENT_LIST_DIR}/patients_bench.cpp)
target_compile_options(patients_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(patients_bench PRIVATE zq_claims_ui zq_claims zq_database)
