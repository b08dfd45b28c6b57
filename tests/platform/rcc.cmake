# Reads frames back from PNG files.
target_link_libraries(test_platform PRIVATE PNG::PNG)
