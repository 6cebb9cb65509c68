// The toolkit's contract (tests/toolkit/toolkit_contract.h) on the simulated desktop.
#include <string>
#include <vector>

#include "desktop/sim/world.h"
#include "tests/toolkit/toolkit_contract.h"

namespace {

using sim::World;

// Runs the shared contract cases against the simulated desktop. The probe turns each thing a case
// asks for into a call on the form or on the one global world, and reads back what a memo received
// from the world's log. Each case starts from a reset world with a new application and main form.
class SimProbe : public contract::TProbe {
 public:
  void ShowForm(TForm& form) override { form.Show(); }
  void RequestClose(TForm& form) override { World::Get().RequestClose(form.WindowHandle()); }
  TMessage ArriveLater(TForm& form, int delayMs) override {
    World& world = World::Get();
    const Handle window = form.WindowHandle();
    // The event runs after this function has returned, so the window handle is captured by value.
    world.At(world.Now() + static_cast<std::uint64_t>(delayMs),
             [&world, window] { world.PostMessage(window, desktop::kWmUser + 1, 8); });
    return TMessage{.Msg = desktop::kWmUser + 1, .WParam = 8};
  }
  // What the control was given, as the world's log keeps it.
  std::vector<std::string> MemoLines(const TMemo& memo) override {
    std::vector<std::string> lines;
    for (const sim::LogEntry& e : World::Get().Log()) {
      if (e.Name != memo.Name()) continue;
      if (e.Kind == sim::LogKind::MemoShown) lines.push_back(e.Text);
      // A clear drops the lines collected so far, leaving only those shown since the last one.
      if (e.Kind == sim::LogKind::MemoClear) lines.clear();
    }
    return lines;
  }
  void ClickNatively(TButton& button) override { button.Click(); }
};

class SimToolkitContract : public ::testing::TestWithParam<contract::TCase> {};

TEST_P(SimToolkitContract, Holds) {
  World::Get().Reset();
  SimProbe probe;
  TApplication app;
  app.Initialize();
  contract::TMainForm* main = nullptr;
  app.CreateForm(main);
  GetParam().run(probe, app, *main);
}

INSTANTIATE_TEST_SUITE_P(Sim, SimToolkitContract, ::testing::ValuesIn(contract::kCases), contract::CaseName);

}  // namespace
