# The filter layer against raw GL on a bare surfaceless context, interleaved in one run.
tamlivo_add_benchmark(gpufilter_bench gpufilter_bench.cpp)
target_link_libraries(gpufilter_bench PRIVATE gpufilter eglcontext PkgConfig::EPOXY)
