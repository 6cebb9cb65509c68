// The benchmarks of the program on a real desktop: the practice pond on a
// thread of its own, the program's code on the main thread, as in the
// end-to-end harness. One mode per run; each prints one line
// "BENCH-JSON: {...}" that the run scripts gather into the table.
//
//   BENCH watch [--rounds=N]    bite-watch passes per second against bare captures
//   BENCH search [--count=N]    bobber search: wall time against its own sleeps
//   BENCH reaction [--bites=N] [--fps=N]
//                               bite shown by the pond -> right button down at the pond,
//                               the pond painting N frames a second (60 by default)
//   BENCH idle [PROGRAM]        CPU of the program switched off, then its peak memory over a cycle
//   BENCH memo                  trace line appended to the trace window, empty and at 100,000 lines
//
// The program's calls to desktop::BitBlt and desktop::Sleep go through the
// counters below: the build links them in with --wrap on the names the
// compiler gives the two functions (TOLVANK_BENCH_BITBLT, TOLVANK_BENCH_SLEEP),
// so that the real functions run unchanged and are still counted.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/tolvank_project.h"
#include "app/tolvank_unit.h"
#include "bench/bench_host.h"
#include "bench/bench_report.h"
#include "common/ltrace_unit.h"
#include "desktop/forms.h"
#include "desktop/platform.h"
#include "pond/hosted_pond.h"
#include "pond/pond_options.h"

// ---------------------------------------------------------------- counters

namespace {

std::atomic<long long> g_blits{0};
std::atomic<long long> g_sleepMs{0};
std::atomic<long long> g_sleeps{0};
std::atomic<long long> g_sleptUs{0};         // time really spent in those sleeps
std::atomic<double> g_lastSleepEnd{0};       // Ms() when the last one ended
void (*g_onSleep)(std::uint32_t) = nullptr;  // on the program's thread at each sleep, with the time asked

}  // namespace

#define BENCH_JOIN2(a, b) a##b
#define BENCH_JOIN(a, b) BENCH_JOIN2(a, b)
#define BENCH_REAL_BITBLT BENCH_JOIN(__real_, TOLVANK_BENCH_BITBLT)
#define BENCH_WRAP_BITBLT BENCH_JOIN(__wrap_, TOLVANK_BENCH_BITBLT)
#define BENCH_REAL_SLEEP BENCH_JOIN(__real_, TOLVANK_BENCH_SLEEP)
#define BENCH_WRAP_SLEEP BENCH_JOIN(__wrap_, TOLVANK_BENCH_SLEEP)

extern "C" {
bool BENCH_REAL_BITBLT(Handle, int, int, int, int, Handle, int, int, std::uint32_t);
void BENCH_REAL_SLEEP(std::uint32_t);

bool BENCH_WRAP_BITBLT(Handle dest, int x, int y, int width, int height, Handle source, int sourceX,
                       int sourceY, std::uint32_t rop) {
  g_blits.fetch_add(1, std::memory_order_relaxed);
  return BENCH_REAL_BITBLT(dest, x, y, width, height, source, sourceX, sourceY, rop);
}

void BENCH_WRAP_SLEEP(std::uint32_t ms) {
  g_sleeps.fetch_add(1, std::memory_order_relaxed);
  g_sleepMs.fetch_add(ms, std::memory_order_relaxed);
  if (g_onSleep != nullptr) g_onSleep(ms);
  const double t0 = bench::Ms();
  BENCH_REAL_SLEEP(ms);
  const double t1 = bench::Ms();
  g_sleptUs.fetch_add(std::llround((t1 - t0) * 1000.0), std::memory_order_relaxed);
  g_lastSleepEnd = t1;
}
}

namespace bench {
namespace {

// ---------------------------------------------------------------- helpers

// Waits up to `ms` for `done`, looking every 20 ms.
template <class F>
bool WaitFor(double ms, F done) {
  const double end = Ms() + ms;
  while (!done()) {
    if (Ms() >= end) return false;
    Pause(20);
  }
  return true;
}

// How many times a second `step` runs, over `ms`.
template <class F>
double Rate(double ms, F step) {
  long long n = 0;
  const double start = Ms();
  double now = start;
  for (; now - start < ms; now = Ms(), ++n) step();
  return static_cast<double>(n) * 1000.0 / (now - start);
}

// The program's windows, made as the program makes them, without the message
// loop; shown before the first cast, so that none takes the game's place in front.
struct Program {
  TDemarrage demarrage;

  Program() {
    Form1->Show();
    WaitFor(5000, [] {
      PassMessages();
      return ProgramShown();
    });
  }
};

// Casts through the program's own routine and waits for the bobber.
TRect CastAndWait(const pond::HostedPond& pond) {
  Form1->DeterminePositionFenetreWow();
  Form1->LanceLaLigne();
  TRect bobber{};
  WaitFor(5000, [&] {
    bobber = pond.BobberOnScreen();
    return bobber.Right > bobber.Left;
  });
  return bobber;
}

// ---------------------------------------------------------------- watch

int Watch(int rounds) {
  pond::PondOptions o;
  o.BobberWidth = 40;
  o.BobberHeight = 40;
  // The bite ends each watch some 5 s in, past the 3 s of averaging.
  o.BiteDelayMinMs = o.BiteDelayMaxMs = 7000;
  auto pond = pond::StartPond(o);
  if (!pond) return 1;
  std::vector<std::string> out;
  {
    Program program;
    TBitmap B;
    B.SetSize(40, 40);
    const Handle screen = desktop::GetDC(0);
    double watchMs = 0, bareMs = 0;
    long long passes = 0, bare = 0;
    std::vector<double> ratios;
    // Rounds of bare captures, a real watch and bare captures again, so that
    // each watch is compared with captures made right around it.
    for (int round = 0; round < rounds; ++round) {
      const TRect b = CastAndWait(*pond);
      if (b.Right <= b.Left) continue;
      // The bobber's 40 x 40 pixels, as the search would leave them.
      Form1->ZoneBouchon = TRect{b.Left, b.Top, b.Left + 40, b.Top + 40};
      const TRect z = Form1->ZoneBouchon;
      long long n = 0;
      const auto capture = [&] {
        desktop::BitBlt(B.DC(), 0, 0, 40, 40, screen, z.Left, z.Top, desktop::kSrcCopy);
        ++n;
      };
      double t = Ms();
      while (Ms() - t < 1000) capture();
      const double before = Ms() - t;
      const long long blits0 = g_blits.load();
      t = Ms();
      Form1->AttendQueCaMorde();
      const double watch = Ms() - t;
      const long long p = g_blits.load() - blits0 - 2;  // the first capture and the frame put back
      t = Ms();
      while (Ms() - t < 1000) capture();
      const double after = Ms() - t;
      const double bareRate = static_cast<double>(n) * 1000.0 / (before + after);
      const double watchRate = static_cast<double>(p) * 1000.0 / watch;
      ratios.push_back(watchRate / bareRate);
      watchMs += watch, bareMs += before + after, passes += p, bare += n;
    }

    // What a pass is made of, each part on its own (per second).
    int k = 0;
    const double draw = Rate(1000, [&] { Form1->DrawBitmap(120, 240, B); });
    const double sum = Rate(1000, [&] { k += Form1->SommeDeControleInterieure(B); });
    const double label = Rate(1000, [&] {
      Form1->Label7->SetCaption(std::to_string(100000 + (++k & 1023)));
      Form1->Label7->Repaint();
    });
    desktop::ReleaseDC(0, screen);

    std::sort(ratios.begin(), ratios.end());
    // Without a round there is nothing to divide by, and nothing to report.
    if (!ratios.empty()) {
      const double watchRate = static_cast<double>(passes) * 1000.0 / watchMs;
      const double bareRate = static_cast<double>(bare) * 1000.0 / bareMs;
      out = {Text("mode", "watch"),
             Num("rounds", static_cast<double>(ratios.size()), "%.0f"),
             Num("watch_ms", watchMs, "%.0f"),
             Num("watch_passes", static_cast<double>(passes), "%.0f"),
             Num("watch_per_s", watchRate, "%.1f"),
             Num("bare_per_s", bareRate, "%.1f"),
             Num("ratio", watchRate / bareRate),
             Num("median_round_ratio", ratios[ratios.size() / 2]),
             List("round_ratios", ratios),
             Num("draw_per_s", draw, "%.1f"),
             Num("checksum_per_s", sum, "%.1f"),
             Num("label_changed_per_s", label, "%.1f")};
    }
  }
  pond->Stop();
  if (out.empty()) {
    std::fprintf(stderr, "watch: no round ran (none asked, or the bobber never showed): nothing to report\n");
    return 1;
  }
  Print(Object(out));
  return 0;
}

// ---------------------------------------------------------------- search

// Work done between the end of one sleep and the start of the next, by the
// length of that next sleep: 20 ms before each grid probe's capture, 30 ms
// before each edge-walk capture.
double g_gapMs[4] = {0, 0, 0, 0};  // before 20, 30, 40 ms sleeps, and the rest
long long g_gapCount[4] = {0, 0, 0, 0};
void NoteGap(std::uint32_t ms) {
  const double last = g_lastSleepEnd.load();
  if (last == 0) return;
  const int k = ms == 20 ? 0 : ms == 30 ? 1 : ms == 40 ? 2 : 3;
  g_gapMs[k] += Ms() - last;
  ++g_gapCount[k];
}

int Search(int count) {
  pond::PondOptions o;
  o.Seed = 11;
  o.BiteDelayMinMs = o.BiteDelayMaxMs = 60000;  // no bite while the search runs
  auto pond = pond::StartPond(o);
  if (!pond) return 1;
  std::vector<double> wall, slept, actual;
  std::vector<std::string> parts;
  int found = 0;
  long long sleeps = 0;
  {
    Program program;
    for (int i = 0; i < count; ++i) {
      if (CastAndWait(*pond).Right == 0) continue;
      const long long sleep0 = g_sleepMs.load(), us0 = g_sleptUs.load(), n0 = g_sleeps.load();
      const double start = Ms();
      g_lastSleepEnd = 0;
      g_onSleep = &NoteGap;
      const bool ok = Form1->ChercheLeBouchon();
      g_onSleep = nullptr;
      wall.push_back(Ms() - start);
      slept.push_back(static_cast<double>(g_sleepMs.load() - sleep0));
      actual.push_back(static_cast<double>(g_sleptUs.load() - us0) / 1000.0);
      sleeps += g_sleeps.load() - n0;
      found += ok ? 1 : 0;
    }
    // A grid probe as the search makes it, timed piece by piece: the move,
    // then (after the 20 ms settle) the cursor capture, its draw and its label.
    const TPoint at = Form1->PositionBouchon;
    double moveMs = 0, captureMs = 0;
    const TRect zc = Form1->ZoneCentrale;
    for (int i = 0; i < 60; ++i) {
      const double t0 = Ms();
      desktop::SetCursorPos(zc.Left + (i % 12) * (zc.Right - zc.Left) / 12,
                            zc.Top + (i / 12) * (zc.Bottom - zc.Top) / 12);
      const double t1 = Ms();
      Pause(20);
      const double t2 = Ms();
      DrawCursor(*Form1->CursorBmp);
      Form1->DrawBitmap(40, 88, *Form1->CursorBmp);
      Form1->Label4->SetCaption(std::to_string(Form1->SommeDeControle(*Form1->CursorBmp)));
      captureMs += Ms() - t2;
      moveMs += t1 - t0;
    }
    // Each part on its own (per second).
    int k = 0;
    parts = {
        Num("probe_move_ms", moveMs / 60),
        Num("probe_capture_ms", captureMs / 60),
        Num("pointer_move_per_s", Rate(1000, [&] { desktop::SetCursorPos(at.X + (++k & 1), at.Y); }), "%.1f"),
        Num("cursor_query_per_s", Rate(1000, [&] { (void)GetCursorInfo2(); }), "%.1f"),
        Num("cursor_capture_per_s", Rate(1000, [&] { DrawCursor(*Form1->CursorBmp); }), "%.1f"),
        Num("cursor_draw_per_s", Rate(1000, [&] { Form1->DrawBitmap(40, 88, *Form1->CursorBmp); }), "%.1f"),
        Num("label4_per_s", Rate(1000, [&] { Form1->Label4->SetCaption(std::to_string(++k)); }), "%.1f")};
  }
  pond->Stop();
  double w = 0, s = 0, a = 0;
  for (std::size_t i = 0; i < wall.size(); ++i) w += wall[i], s += slept[i], a += actual[i];
  std::vector<std::string> f = {
      Text("mode", "search"), Num("searches", static_cast<double>(wall.size()), "%.0f"),
      Num("found", found, "%.0f"), List("wall_ms", wall), List("sleep_ms", slept),
      Num("sleeps", static_cast<double>(sleeps), "%.0f"), Num("slept_actual_ms", a, "%.1f"),
      Num("ratio", s > 0 ? w / s : 0), Num("overhead_pct", s > 0 ? (w - s) * 100.0 / s : 0, "%.2f"),
      // Of the overhead: sleeps that lasted longer than asked, and the search's own work.
      Num("oversleep_pct", s > 0 ? (a - s) * 100.0 / s : 0, "%.2f"),
      Num("work_pct", s > 0 ? (w - a) * 100.0 / s : 0, "%.2f")};
  f.insert(f.end(), parts.begin(), parts.end());
  const char* names[] = {"gap_before_20_ms", "gap_before_30_ms", "gap_before_40_ms", "gap_before_other_ms"};
  for (int k = 0; k < 4; ++k) {
    f.push_back(Num(names[k], g_gapCount[k] ? g_gapMs[k] / static_cast<double>(g_gapCount[k]) : 0));
  }
  Print(Object(f));
  return found == count ? 0 : 1;
}

// ---------------------------------------------------------------- reaction

// The pond's first frame that shows a bite, the program's first sleep after
// it (it saw the bite and began the hook), and the right button going down at
// the pond. All on one clock.
std::atomic<double> g_biteShownAt{0};
std::atomic<double> g_hookStartedAt{0};
bool g_biting = false;                     // pond thread only
std::vector<double> g_reaction, g_detect;  // pond thread only until it stops

void NoteSleep(std::uint32_t) {
  if (g_biteShownAt.load() > 0 && g_hookStartedAt.load() == 0) g_hookStartedAt = Ms();
}

void NotePondFrame(bool biting) {
  if (biting && !g_biting) g_biteShownAt = Ms();
  if (!biting) g_biteShownAt = 0, g_hookStartedAt = 0;
  g_biting = biting;
}

void NoteRightButtonDown() {
  const double now = Ms();
  const double shown = g_biteShownAt.exchange(0);
  if (shown > 0) {
    g_reaction.push_back(now - shown);
    const double hook = g_hookStartedAt.exchange(0);
    g_detect.push_back(hook > 0 ? hook - shown : -1);
  }
}

pond::HostedPond* g_pond = nullptr;
int g_bitesWanted = 10;
std::string g_controllerError;

// The player: switches the automation on, lets it catch, switches it off and closes the program.
void ReactionController() {
  if (!WaitFor(30000, ProgramShown)) {
    g_controllerError = "no main window";
    return;
  }
  Pause(1000);
  PressCtrlF1();
  const int timeoutMs = (g_bitesWanted + 3) * 30000;
  if (!WaitFor(timeoutMs, [] {
        return g_pond->Stats().biteToClickMs.size() >= static_cast<std::size_t>(g_bitesWanted);
      })) {
    g_controllerError = "too few catches";
  }
  // The press waits until the program lets go of the shift of its last hook.
  PressCtrlF1();
  if (!WaitFor(60000, ProgramInactive)) g_controllerError = "never INACTIF";
  RequestProgramClose();
}

int Reaction(int bites, int framesPerSecond) {
  g_bitesWanted = bites;
  pond::PondOptions o;
  o.Seed = 11;
  o.FramesPerSecond = framesPerSecond;
  // The bite comes once the watch has its reference, as at a real pond.
  o.BiteDelayMinMs = 9000;
  o.BiteDelayMaxMs = 11000;
  // Its frames and right-button presses timed, on the pond's thread.
  pond::PondObservers observers;
  observers.Frame = [](const pond::PondModel& model) {
    NotePondFrame(model.State() == pond::PondState::Biting);
  };
  observers.Input = [](const pond::InputEvent& e) {
    if (e.Kind == pond::InputKind::ButtonDown && e.Code == static_cast<int>(pond::MouseButton::Right)) {
      NoteRightButtonDown();
    }
  };
  auto pond = pond::StartPond(o, pond::kPondOuter, std::move(observers));
  if (!pond) return 1;
  g_pond = pond.get();
  g_onSleep = &NoteSleep;
  RunProgramWithController(&ReactionController, 70000);
  g_onSleep = nullptr;
  const pond::PondStats stats = pond->Stats();
  pond->Stop();  // the pond's thread is done with the lists from here on

  std::vector<double> model(stats.biteToClickMs.begin(), stats.biteToClickMs.end());
  std::vector<double> detect;
  for (double d : g_detect)
    if (d >= 0) detect.push_back(d);
  const double worst = g_reaction.empty() ? 0 : *std::max_element(g_reaction.begin(), g_reaction.end());
  std::vector<std::string> f = {
      Text("mode", framesPerSecond == pond::kDefaultFramesPerSecond
                       ? std::string("reaction")
                       : "reaction_" + std::to_string(framesPerSecond) + "fps"),
      Num("bites", stats.bites, "%.0f"), Num("catches", stats.catches, "%.0f"),
      Num("early_hooks", stats.earlyHooks, "%.0f"), Num("missed_bites", stats.missedBites, "%.0f"),
      Num("median_ms", Median(g_reaction), "%.1f"), Num("worst_ms", worst, "%.1f"),
      Num("median_to_hook_ms", Median(detect), "%.1f"), Num("median_model_ms", Median(model), "%.1f"),
      // Peak of this whole process: the program's full cycles, with the pond and the benchmark.
      Num("process_peak_mb", OwnPeakMemoryMb(), "%.2f"), List("reaction_ms", g_reaction),
      List("to_hook_ms", g_detect), List("model_bite_to_click_ms", model)};
  if (!g_controllerError.empty()) f.push_back(Text("error", g_controllerError));
  Print(Object(f));
  return g_reaction.size() >= static_cast<std::size_t>(bites) ? 0 : 1;
}

// ---------------------------------------------------------------- idle and footprint

// CPU time of `process` over 10 s, as a percentage of one core.
double IdlePercent(const ProgramProcess& process, double& cpuMs) {
  const double cpu0 = process.CpuMs(), wall0 = Ms();
  Pause(10000);
  const double cpu1 = process.CpuMs(), wall1 = Ms();
  cpuMs = cpu1 - cpu0;
  return cpu0 >= 0 ? cpuMs * 100.0 / (wall1 - wall0) : -1;
}

int Idle(const std::string& program) {
  pond::PondOptions o;
  o.Seed = 11;
  o.BiteDelayMinMs = 9000;
  o.BiteDelayMaxMs = 10000;
  auto pond = pond::StartPond(o);
  if (!pond) return 1;
  std::vector<std::string> f = {Text("mode", "idle")};

  std::string referencePath, referenceArgs;
  if (ReferenceProgram(referencePath, referenceArgs)) {
    double cpu = 0, pct = -1;
    if (auto reference = ProgramProcess::Launch(referencePath, referenceArgs)) {
      pct = IdlePercent(*reference, cpu);
      reference->Close();
    }
    f.push_back(Num("ticker_cpu_ms", cpu, "%.1f"));
    f.push_back(Num("ticker_cpu_pct", pct));
  }

  auto tool = ProgramProcess::Launch(program, "");
  if (!tool) {
    Print(Object({Text("mode", "idle"), Text("error", "program did not start")}));
    return 1;
  }
  // Switched off: only the 100 ms tick runs.
  double idleCpu = 0;
  const double idlePct = IdlePercent(*tool, idleCpu);
  const std::vector<std::string> idleMemory = tool->PeakMemory("idle_");

  // One cycle: on until it ends (the hook reaches the pond, or the next cast
  // shows that the search came back empty), then off. Under Wine the program
  // cannot draw a cursor that belongs to another process, so from a process
  // of its own it does not see the bobber there: its cycle ends after the search.
  PressCtrlF1();
  const bool ended = WaitFor(60000, [&] {
    const pond::PondStats st = pond->Stats();
    return st.clicksReceived >= 1 || st.casts >= 2;
  });
  PressCtrlF1();
  Pause(1500);
  const std::vector<std::string> memory = tool->PeakMemory("");
  const bool exited = tool->Close();
  const pond::PondStats stats = pond->Stats();
  pond->Stop();

  f.insert(f.end(), {Num("idle_cpu_ms", idleCpu, "%.1f"), Num("idle_cpu_pct", idlePct)});
  f.insert(f.end(), idleMemory.begin(), idleMemory.end());
  f.insert(f.end(), memory.begin(), memory.end());
  f.insert(f.end(),
           {Num("cycle_ended", ended ? 1 : 0, "%.0f"),
            Num("hooked", stats.clicksReceived >= 1 ? 1 : 0, "%.0f"), Num("pond_casts", stats.casts, "%.0f"),
            Num("memory_read", memory.empty() ? 0 : 1, "%.0f"), Num("exited", exited ? 1 : 0, "%.0f")});
  Print(Object(f));
  return ended && !memory.empty() ? 0 : 1;
}

// ---------------------------------------------------------------- memo

// The real trace window, lines written through M as the cycle writes them:
// a dozen lines, then a wait and a pass of the message loop.
int Memo() {
  const TDemarrage demarrage;
  Form1->Timer1->SetEnabled(false);  // only the trace window's cost is measured
  // A wait, as the cycle's own waits are, takes every line into the control.
  const auto pass = [] {
    desktop::Sleep(0);
    PassMessages();
  };
  // Microseconds per line over `lines` lines, a loop pass every `perPass` lines included.
  const auto append = [&](int lines, int perPass) {
    const double t0 = Ms();
    for (int i = 0; i < lines; ++i) {
      M->Mess("zone centrale left et right top bottom ", 256, 768, 153, i);
      if (i % perPass == perPass - 1) pass();
    }
    pass();
    return (Ms() - t0) * 1000.0 / lines;
  };
  const double empty = append(600, 12);
  append(99400, 2000);  // filling up: no need to pass the loop as often
  const double full = append(600, 12);
  const bool kept = Trace_Form->Trace_Memo->LineCount() == 100600;
  Print(Object({Text("mode", "memo"), Num("append_us_empty", empty, "%.1f"),
                Num("append_us_100k", full, "%.1f"),
                Num("lines", static_cast<double>(Trace_Form->Trace_Memo->LineCount()), "%.0f")}));
  return kept ? 0 : 1;
}

}  // namespace

int Main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "watch") return Watch(IntOption(argc, argv, "--rounds=", 4));
  if (mode == "search") return Search(IntOption(argc, argv, "--count=", 5));
  if (mode == "reaction") {
    // The frame rate as every pond reads it, range and message included.
    pond::PondCommandLine pondLine;
    for (int i = 2; i < argc; ++i) {
      if (std::string_view(argv[i]).starts_with("--fps=") &&
          pond::ReadPondArgument(argv[i], pondLine) == pond::ArgumentRead::Malformed) {
        std::fprintf(stderr, "%s\n", pondLine.Error.c_str());
        return 2;
      }
    }
    return Reaction(IntOption(argc, argv, "--bites=", 10), pondLine.Options.FramesPerSecond);
  }
  if (mode == "memo") return Memo();
  if (mode == "idle") return Idle(argc > 2 ? argv[2] : BuiltProgram());
  std::fprintf(
      stderr,
      "usage: %s watch [--rounds=N] | search [--count=N] | reaction [--bites=N] [--fps=N] | idle | memo\n",
      argc > 0 ? argv[0] : "bench");
  return 2;
}

}  // namespace bench
