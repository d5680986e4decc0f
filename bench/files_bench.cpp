// The check that no two files of a run are one, before it starts: for a
// script of N screenshots, the time grows as N log N (the stat of each name
// is most of it), so a script of a million of them is checked in seconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

// A script's N screenshots, new files in one folder, after the script itself.
std::vector<plat::detail::named_file> screenshots(int n) {
  std::string folder = std::filesystem::temp_directory_path().string();
  std::vector<plat::detail::named_file> files = {{"-", "--script", 0, false}};
  for (int i = 1; i <= n; i++)
    files.push_back(
        {folder + "/quaffomat_bench_" + std::to_string(getpid()) + "_" + std::to_string(i) + ".png",
         "the screenshot", i, true});
  return files;
}

void BM_FilesApart(benchmark::State &state) {
  std::vector<plat::detail::named_file> files = screenshots(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    bool apart = plat::detail::files_apart(files);
    benchmark::DoNotOptimize(apart);
    if (!apart) state.SkipWithError("two of the screenshots are one file");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FilesApart)
    ->RangeMultiplier(8)
    ->Range(1000, 512000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
