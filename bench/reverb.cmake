orvane_add_bench(bench_reverb reverb_bench.cpp)
