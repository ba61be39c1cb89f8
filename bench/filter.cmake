orvane_add_bench(bench_filter filter_bench.cpp)
