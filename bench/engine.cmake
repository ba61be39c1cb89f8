orvane_add_bench(bench_engine engine_bench.cpp)
