// The toolkit on the simulated desktop: timers, the message loop, labels, closing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/sim/world.h"

namespace {

using sim::World;

constexpr std::uint32_t kWmClose = 0x0010;

const TComponentSpec kMainComponents[] = {
    {.Kind = TComponentKind::Label, .Name = "Label1", .Left = 10, .Top = 10, .Caption = "Bonjour"},
    {.Kind = TComponentKind::Timer, .Name = "Timer1", .Interval = 100},
};
const TFormSpec kMainSpec{"Main", 100, 50, 300, 200, kMainComponents};
const TComponentSpec kOtherComponents[] = {
    {.Kind = TComponentKind::Memo, .Name = "Memo1", .Width = 200, .Height = 100},
};
const TFormSpec kOtherSpec{"Other", 500, 50, 200, 100, kOtherComponents};

class TestForm : public TForm {
 public:
  TestForm() : TestForm(kMainSpec) {}
  explicit TestForm(const TFormSpec& spec) : TForm(spec) {}

  int ticks = 0;
  std::vector<std::uint64_t> tickTimes;
  std::function<void()> onTick;
  std::vector<TMessage> messages;
  TCloseAction closeWith = TCloseAction::caNone;
  bool overrideClose = false;
  int closes = 0;

  TLabel* Label() const { return Find<TLabel>("Label1"); }
  void Dispatch(TMessage& message) override { messages.push_back(message); }

 protected:
  void BindComponents() override {
    if (TTimer* timer = Find<TTimer>("Timer1")) {
      timer->OnTimer = [this] {
        ++ticks;
        tickTimes.push_back(World::Get().Now());
        if (onTick) onTick();
      };
    }
  }
  void FormClose(TForm*, TCloseAction& action) override {
    ++closes;
    if (overrideClose) action = closeWith;
  }
};

class OtherForm : public TestForm {
 public:
  OtherForm() : TestForm(kOtherSpec) {}
};

class SimToolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Reset();
    app = std::make_unique<TApplication>();
    app->Initialize();
    app->CreateForm(main);
  }
  void TearDown() override { app.reset(); }

  std::size_t Count(sim::LogKind kind) const {
    std::size_t n = 0;
    for (const sim::LogEntry& e : world.Log()) n += e.Kind == kind;
    return n;
  }

  World& world = World::Get();
  std::unique_ptr<TApplication> app;
  TestForm* main = nullptr;
};

TEST_F(SimToolkit, TimerTicksOnItsIntervalAndNeverPilesUp) {
  const struct {
    std::uint64_t busy;
    int ticks;
    std::uint64_t nowAfter;  // the wait stops at the next tick, left queued
  } kCases[] = {
      {99, 0, 100},
      {100, 1, 200},
      {5000, 1, 5100},  // a long busy stretch leaves one tick, not fifty
      {5050, 1, 5100},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.busy);
    TearDown();
    SetUp();
    world.Advance(c.busy);
    app->HandleMessage();
    EXPECT_EQ(main->ticks, c.ticks);
    EXPECT_EQ(world.Now(), c.nowAfter);
  }
}

TEST_F(SimToolkit, HandleMessageTakesWhatWaitsThenWaitsForTheNextAndLeavesIt) {
  const Handle window = main->WindowHandle();
  world.PostMessage(window, 0x0400, 7);
  world.At(40, [&] { world.PostMessage(window, 0x0401, 8); });
  world.Advance(10);

  app->HandleMessage();  // the first message; then the scheduled one arrives at 40
  ASSERT_EQ(main->messages.size(), 1u);
  EXPECT_EQ(main->messages[0].WParam, 7u);
  EXPECT_EQ(world.Now(), 40u);

  app->HandleMessage();  // the second; then waits for the tick at 100
  ASSERT_EQ(main->messages.size(), 2u);
  EXPECT_EQ(main->ticks, 0);
  EXPECT_EQ(world.Now(), 100u);

  app->HandleMessage();
  EXPECT_EQ(main->ticks, 1);
  EXPECT_EQ(world.Now(), 200u);
  EXPECT_EQ(Count(sim::LogKind::Message), 2u);
}

TEST_F(SimToolkit, PostedMessagesComeBeforeTheTickAndNestedLoopsTakeLateTicks) {
  std::vector<std::string> order;
  main->Find<TTimer>("Timer1")->OnTimer = [&] {
    order.push_back("tick");
    if (order.size() == 2) {  // a long handler that pumps messages at its end
      desktop::Sleep(1000);
      app->HandleMessage();
    }
  };
  ASSERT_TRUE(desktop::RegisterHotKey(main->WindowHandle(), 5, desktop::kModControl, desktop::kVkF1));
  world.At(100, [&] { world.PressHotKey(desktop::kModControl, desktop::kVkF1); });
  world.Advance(100);
  app->HandleMessage();  // hotkey then tick
  EXPECT_EQ(main->messages.size(), 1u);
  EXPECT_EQ(main->messages[0].Msg, desktop::kWmHotKey);
  app->HandleMessage();  // second tick: sleeps, takes the one late tick inside, waits
  EXPECT_EQ(order, (std::vector<std::string>{"tick", "tick", "tick"}));
  EXPECT_EQ(world.Now(), 1300u);
}

TEST_F(SimToolkit, LabelsRepaintOnlyWhatChanged) {
  TLabel& label = *main->Label();
  main->Repaint();
  label.Repaint();
  EXPECT_EQ(Count(sim::LogKind::LabelRepaint), 0u);
  label.SetCaption("ACTIF");
  label.Repaint();
  label.Repaint();
  label.SetFontColor(clGreen);
  label.Repaint();
  label.SetCaption("INACTIF");
  main->Repaint();  // the whole window paints it; nothing is left for the label
  label.Repaint();
  EXPECT_EQ(Count(sim::LogKind::LabelRepaint), 2u);
  EXPECT_EQ(Count(sim::LogKind::FormRepaint), 2u);
  const TRect bounds = label.Bounds();
  EXPECT_EQ(bounds.Left, 10);
  EXPECT_EQ(bounds.Top, 10);
  EXPECT_GT(bounds.Right - bounds.Left, 7 * 4);  // sized to "INACTIF"
  EXPECT_EQ(bounds.Bottom - bounds.Top, 15);
}

TEST_F(SimToolkit, ChangedCaptionsArePaintedWhenTheLoopRuns) {
  main->Show();
  main->Label()->SetCaption("ACTIF");
  EXPECT_EQ(Count(sim::LogKind::LabelRepaint), 0u);
  app->HandleMessage();
  ASSERT_EQ(Count(sim::LogKind::LabelRepaint), 1u);
}

TEST_F(SimToolkit, CloseRequestsByForm) {
  OtherForm* other = nullptr;
  app->CreateForm(other);
  main->Show();
  other->Show();

  world.RequestClose(other->WindowHandle());
  world.Advance(100);
  app->HandleMessage();  // the other form hides; the tick still runs
  EXPECT_FALSE(other->Visible());
  EXPECT_TRUE(main->Visible());
  EXPECT_FALSE(app->Terminated());
  EXPECT_EQ(main->ticks, 1);

  world.RequestClose(main->WindowHandle());
  world.Advance(100);
  app->HandleMessage();  // main form: terminate, no tick any more, no wait
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(main->ticks, 1);
  EXPECT_EQ(world.Now(), 300u);
  EXPECT_EQ(Count(sim::LogKind::FormClosed), 1u);
  EXPECT_EQ(main->closes, 1);
}

TEST_F(SimToolkit, CloseActionChosenByTheForm) {
  const struct {
    TCloseAction action;
    bool terminated;
  } kCases[] = {{TCloseAction::caNone, false}, {TCloseAction::caHide, true}, {TCloseAction::caFree, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    TearDown();
    SetUp();
    main->overrideClose = true;
    main->closeWith = c.action;
    main->Close();  // handled at once
    EXPECT_EQ(app->Terminated(), c.terminated);
  }
}

TEST_F(SimToolkit, RunStopsAtTheCloseRequest) {
  world.At(1050, [&] { world.RequestClose(main->WindowHandle()); });
  app->Run();
  EXPECT_TRUE(main->Visible());
  EXPECT_EQ(main->ticks, 10);
  EXPECT_EQ(world.Now(), 1050u);
}

TEST_F(SimToolkit, DrawnBitmapsAreKeptAndLogged) {
  TBitmap bmp;
  bmp.SetSize(2, 1);
  bmp.SetPixel(0, 0, clWhite);
  main->DrawBitmap(40, 88, bmp);
  const sim::DrawnBitmap* drawn = world.LastDrawn("Main", 40, 88);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->Width, 2);
  EXPECT_EQ(drawn->Pixels, std::vector<std::uint32_t>(bmp.Bits(), bmp.Bits() + 2));
  EXPECT_EQ(world.Log().back().A, 765);
}

TEST_F(SimToolkit, MemoKeepsItsLines) {
  OtherForm* other = nullptr;
  app->CreateForm(other);
  TMemo& memo = *other->Find<TMemo>("Memo1");
  for (int i = 0; i < 10000; ++i) memo.Append("Toggle Actif");
  EXPECT_EQ(memo.LineCount(), 10000u);
  EXPECT_EQ(memo.Line(9999), "Toggle Actif");
  memo.Clear();
  EXPECT_EQ(memo.LineCount(), 0u);
  EXPECT_EQ(Count(sim::LogKind::MemoClear), 1u);
}

}  // namespace
