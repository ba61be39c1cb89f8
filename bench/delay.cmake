orvane_add_bench(bench_delay delay_bench.cpp)
