// Native benchmarks of the portable code on the simulated desktop: the pixel
// checksum that every bite-watch pass and cursor capture takes, and one trace
// line appended to a trace that has grown long.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/tolvank_project.h"
#include "app/tolvank_unit.h"
#include "common/ltrace_unit.h"
#include "desktop/forms.h"
#include "desktop/sim/world.h"

namespace {

// The program's windows on a fresh simulated desktop, without the message loop.
class Program {
 public:
  Program() : demarrage_((sim::World::Get().Reset(), std::make_unique<TDemarrage>())) {}
  ~Program() {
    demarrage_.reset();
    sim::World::Get().Reset();
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

 private:
  std::unique_ptr<TDemarrage> demarrage_;
};

void BM_SommeDeControle(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  Program program;
  TBitmap bitmap;
  bitmap.SetSize(side, side);
  std::uint32_t seed = 12345;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      seed = seed * 1664525u + 1013904223u;
      bitmap.SetPixel(x, y, seed >> 8);
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(Form1->SommeDeControle(bitmap));
  state.SetItemsProcessed(state.iterations() * side * side);
  state.SetLabel("pixels/s as items");
}
BENCHMARK(BM_SommeDeControle)->Arg(32)->Arg(40);

void BM_TraceAppend(benchmark::State& state) {
  Program program;
  sim::World& world = sim::World::Get();
  for (int i = 0; i < 100000; ++i) M->Mess("zone gauche ", i);
  world.ClearLog();
  std::int32_t i = 0;
  for (auto _ : state) {
    M->Mess("zone gauche ", ++i);
    // The simulated desktop logs every line; keep that log from growing without end.
    if ((i & 0xFFFF) == 0) {
      state.PauseTiming();
      world.ClearLog();
      state.ResumeTiming();
    }
  }
  state.counters["lines_at_end"] = static_cast<double>(Trace_Form->Trace_Memo->LineCount());
}
BENCHMARK(BM_TraceAppend);

}  // namespace

BENCHMARK_MAIN();
