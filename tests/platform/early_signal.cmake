# The real executable signalled during its start (early_signal_test.cpp).
add_dependencies(test_platform tipsograph)
target_compile_definitions(test_platform PRIVATE TIPSOGRAPH_PROGRAM="$<TARGET_FILE:tipsograph>")
