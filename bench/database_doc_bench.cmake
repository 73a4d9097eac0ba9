# database_doc_bench: the database document over N persons with three
# invoices, a relation, a coverage and an enrollment each; persons/s for N
# and for N/10 and the ratio of the rates (1.0: linear).
add_executable(database_doc_bench ${CMAKE_CURRENT_LIST_DIR}/database_doc_bench.cpp)
target_compile_options(database_doc_bench PRIVATE ${ZQ_WARNINGS})
target_link_libraries(database_doc_bench PRIVATE zq_forms_reports zq_database)
