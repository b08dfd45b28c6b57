# How the program runs (its configuration record), shared with the tools
# and benchmarks that run it; the desktop, web and Windows trees all build
# it from here.
add_library(tipsograph_config STATIC ${CMAKE_CURRENT_LIST_DIR}/TipsographConfig.cpp)
tipsograph_export_folder(tipsograph_config app PUBLIC)
target_link_libraries(tipsograph_config PUBLIC frame)
