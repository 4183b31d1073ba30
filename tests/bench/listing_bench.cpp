// Cost of reading and listing a large folder: one read of the host folder
// under DOS names (with every attribute, with the kinds only, names only), the
// chooser's listing of a folder (all its searches answered from one read), and
// the resolution of a name that is only found by case. Run by hand: build/listing_bench. Not
// part of the tests; tools/bench-chooser measures the programs end to end.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "platform/base/runtime.h"
#include "platform/dosfs/drives.h"
#include "support/tempdir.h"
#include "textui/chooser_parts.h"

namespace {

// A folder of n files, half of them valid DOS names and half long names that
// are listed under an alias, and FR.DIO; made once per size.
const std::string& FolderOf(int n) {
  static std::map<int, std::unique_ptr<TempDir>> folders;
  auto& dir = folders[n];
  if (!dir) {
    dir = std::make_unique<TempDir>();
    for (int i = 0; i < n; ++i) {
      std::string name = i % 2 ? "word list number " + std::to_string(i) + ".txt"
                               : "W" + std::to_string(i) + ".TXT";
      WriteBytes(*dir / name, "");
    }
    WriteBytes(*dir / "FR.DIO", "");
  }
  return dir->Path;
}

// One read of the folder with the detail of the second argument: 0 the
// names, 1 also the kinds (from the entry type), 2 also the read-only bit (a
// stat of every regular file).
void ReadFolder(benchmark::State& state) {
  const std::string& folder = FolderOf(static_cast<int>(state.range(0)));
  const auto detail = static_cast<ListingDetail>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(ReadFolderListing(folder, detail));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ScanDirectory and DrawList, as one Enter on a directory costs them: one
// read of the folder for all the searches of the listing.
void ChooserListing(benchmark::State& state) {
  const std::string& folder = FolderOf(static_cast<int>(state.range(0)));
  DriveReset();
  DriveMap('C', folder);
  HeapSetLimit(1 << 20);
  ChooserList list;
  list.Mask = Text("*.*");
  list.BoxLeft = 31;
  list.BoxTop = 6;
  list.ListWidth = 15;
  list.LastRow = 10;
  list.CurrentDir = Text("C:");
  for (auto _ : state) {
    ScanDirectory(list);
    DrawList(list);
    benchmark::DoNotOptimize(list.Count);
  }
  FreeList(list);
  state.counters["entries"] = list.Count;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  DriveReset();
}

// FR.dio when the host file is FR.DIO: one failed lstat and a names-only read.
void ResolveByCase(benchmark::State& state) {
  const std::string& folder = FolderOf(static_cast<int>(state.range(0)));
  DriveReset();
  DriveMap('C', folder);
  std::string host;
  for (auto _ : state) benchmark::DoNotOptimize(ResolveDosPath(Text("C:\\FR.dio"), host));
  DriveReset();
}

BENCHMARK(ReadFolder)
    ->ArgsProduct({{1000, 3000, 10000}, {0, 1, 2}})
    ->ArgNames({"entries", "detail"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ChooserListing)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ResolveByCase)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
