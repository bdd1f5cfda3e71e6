# Upload client benchmarks.
quillon_bench(upload_bench SOURCES upload_bench.cc DEPS quillon_uploader quillon_test_forum)
# A pasted screenshot to PNG, ours beside Qt's writer (when Qt is there).
find_package(Qt6 QUIET COMPONENTS Gui)
if(TARGET Qt6::Gui)
  quillon_bench(paste_bench SOURCES paste_bench.cc DEPS quillon_pasting Qt6::Gui)
endif()
