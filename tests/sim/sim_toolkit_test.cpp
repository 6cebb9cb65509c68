// The toolkit on the simulated desktop: timers, the message loop, labels, closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/sim/world.h"
#include "desktop/toolkit.h"

namespace {

using sim::World;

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
  std::vector<sim::LogEntry> Entries(sim::LogKind kind) const {
    std::vector<sim::LogEntry> found;
    for (const sim::LogEntry& e : world.Log()) {
      if (e.Kind == kind) found.push_back(e);
    }
    return found;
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
  world.PostMessage(window, desktop::kWmUser, 7);
  world.At(40, [&] { world.PostMessage(window, desktop::kWmUser + 1, 8); });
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

// What a message reaching one of the forms does to the forms and the
// application: the close policy (the main form's close ends the application
// whatever its handler chose but caNone; another form hides or minimizes),
// when a close request is carried out (at once from the message loop, at the
// next message handling when it comes while a handler runs), the end of the
// session, and which messages reach Dispatch.
TEST_F(SimToolkit, CloseLifecycleAndForwardingRules) {
  enum class To { Main, Other };
  enum class Route { Posted, Sent, SentWhileAHandlerRuns, Called };
  using A = TCloseAction;
  constexpr std::uint32_t kClose = desktop::kWmClose, kEnd = desktop::kWmEndSession;
  const struct {
    const char* name;
    To to;
    Route route;
    std::uint32_t msg;
    std::uint64_t wParam;
    int times;
    std::optional<TCloseAction> action;  // the close handler's choice; none: the preset stands
    // What follows.
    int mainCloses, otherCloses;
    bool terminated;
    bool otherVisible, otherMinimized;
    std::size_t dispatched;
  } kCases[] = {
      {"main form, preset", To::Main, Route::Posted, kClose, 0, 1, {}, 1, 0, true, true, false, 0},
      {"main form, caHide", To::Main, Route::Posted, kClose, 0, 1, A::caHide, 1, 0, true, true, false, 0},
      {"main form, caMinimize", To::Main, Route::Posted, kClose, 0, 1, A::caMinimize, 1, 0, true, true, false,
       0},
      {"main form, caNone", To::Main, Route::Posted, kClose, 0, 1, A::caNone, 1, 0, false, true, false, 0},
      {"main form, called", To::Main, Route::Called, kClose, 0, 1, {}, 1, 0, true, true, false, 0},
      {"other form, preset", To::Other, Route::Posted, kClose, 0, 1, {}, 0, 1, false, false, false, 0},
      {"other form, caFree", To::Other, Route::Posted, kClose, 0, 1, A::caFree, 0, 1, false, false, false, 0},
      {"other form, caMinimize", To::Other, Route::Posted, kClose, 0, 1, A::caMinimize, 0, 1, false, true,
       true, 0},
      {"other form, caNone", To::Other, Route::Posted, kClose, 0, 1, A::caNone, 0, 1, false, true, false, 0},
      {"two posted closes, one close handler",
       To::Main,
       Route::Posted,
       kClose,
       0,
       2,
       {},
       1,
       0,
       true,
       true,
       false,
       0},
      {"sent, answered by the loop", To::Main, Route::Sent, kClose, 0, 1, {}, 1, 0, true, true, false, 0},
      {"sent twice while a handler runs",
       To::Main,
       Route::SentWhileAHandlerRuns,
       kClose,
       0,
       2,
       {},
       1,
       0,
       true,
       true,
       false,
       0},
      {"sent to the other form while a handler runs",
       To::Other,
       Route::SentWhileAHandlerRuns,
       kClose,
       0,
       1,
       {},
       0,
       1,
       false,
       false,
       false,
       0},
      {"end of the session",
       To::Other,
       Route::SentWhileAHandlerRuns,
       kEnd,
       1,
       2,
       {},
       1,
       0,
       true,
       true,
       false,
       0},
      {"end of the session called off", To::Main, Route::Sent, kEnd, 0, 1, {}, 0, 0, false, true, false, 0},
      {"the session asks",
       To::Main,
       Route::Sent,
       desktop::kWmQueryEndSession,
       0,
       1,
       {},
       0,
       0,
       false,
       true,
       false,
       0},
      {"WM_USER reaches Dispatch",
       To::Main,
       Route::Posted,
       desktop::kWmUser,
       3,
       1,
       {},
       0,
       0,
       false,
       true,
       false,
       1},
      {"a program's own message", To::Main, Route::Sent, 0xC123, 3, 2, {}, 0, 0, false, true, false, 2},
      {"WM_HOTKEY reaches Dispatch",
       To::Main,
       Route::Posted,
       desktop::kWmHotKey,
       5,
       1,
       {},
       0,
       0,
       false,
       true,
       false,
       1},
      {"below WM_USER does not",
       To::Main,
       Route::Posted,
       desktop::kWmUser - 1,
       3,
       1,
       {},
       0,
       0,
       false,
       true,
       false,
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    OtherForm* other = nullptr;
    app->CreateForm(other);
    main->Show();
    other->Show();
    TestForm& target = c.to == To::Main ? *static_cast<TestForm*>(main) : *other;
    target.overrideClose = c.action.has_value();
    target.closeWith = c.action.value_or(A::caNone);
    const Handle window = target.WindowHandle();
    int closesInHandler = -1;

    for (int i = 0; i < c.times; ++i) {
      if (c.route == Route::Posted) world.PostMessage(window, c.msg, c.wParam);
      if (c.route == Route::Sent) world.SendMessage(window, c.msg, c.wParam);
      if (c.route == Route::Called) target.Close();
    }
    if (c.route == Route::SentWhileAHandlerRuns) {
      main->onTick = [&] {
        if (closesInHandler >= 0) return;
        for (int i = 0; i < c.times; ++i) world.SendMessage(window, c.msg, c.wParam);
        // Drawing on the screen shows at once: the toolkit looks at the queue.
        desktop::ReleaseDC(0, desktop::GetDC(0));
        EXPECT_EQ(Count(sim::LogKind::CloseRequest), static_cast<std::size_t>(c.times)) << "answered now";
        closesInHandler = main->closes + other->closes;
      };
      world.Advance(100);
    }
    const int ticksBefore = main->ticks;
    app->HandleMessage();
    if (c.route == Route::SentWhileAHandlerRuns) {
      EXPECT_EQ(closesInHandler, 0) << "carried out while the handler ran";
      EXPECT_EQ(main->ticks, ticksBefore + 1);
    }
    EXPECT_EQ(main->closes, c.mainCloses);
    EXPECT_EQ(other->closes, c.otherCloses);
    EXPECT_EQ(app->Terminated(), c.terminated);
    EXPECT_EQ(Count(sim::LogKind::FormClosed), c.terminated ? 1u : 0u);
    EXPECT_EQ(other->Visible(), c.otherVisible);
    EXPECT_EQ(world.FindWindow(other->WindowHandle())->Minimized, c.otherMinimized);
    EXPECT_TRUE(main->Visible());
    EXPECT_EQ(main->messages.size(), c.dispatched);
    EXPECT_EQ(Count(sim::LogKind::Message), c.dispatched);
    // The timer keeps ticking unless the application ends; then nothing more
    // reaches the program, not even another close.
    const int ticks = main->ticks;
    world.PostMessage(main->WindowHandle(), kClose);
    main->overrideClose = true;
    main->closeWith = A::caNone;
    for (int i = 0; i < 3; ++i) {
      world.Advance(100);
      app->HandleMessage();
    }
    EXPECT_EQ(main->ticks > ticks, !c.terminated);
    EXPECT_EQ(main->closes, c.mainCloses + (c.terminated ? 0 : 1));
  }

  // The application's lifecycle: the first one made is the global and stays
  // it; ending another one leaves the global alone.
  ASSERT_EQ(Application, app.get());
  {
    TApplication second;
    EXPECT_EQ(Application, app.get());
  }
  EXPECT_EQ(Application, app.get());
  app.reset();
  EXPECT_EQ(Application, nullptr);
}

// The drawing rule: what the program drew into its windows reaches the screen
// at the next wait, the next read of the screen over that window, the next
// draw straight on the screen, or the next draw a frame later; draws within a
// frame of each other show together.
TEST_F(SimToolkit, PendingDrawingReachesTheScreenAtAWaitAReadOrADraw) {
  OtherForm* other = nullptr;
  TBitmap tile;
  tile.SetSize(4, 4);
  const auto readAt = [](int x, int y) {
    TBitmap shot;
    shot.SetSize(10, 10);
    const Handle screen = desktop::GetDC(0);
    desktop::BitBlt(shot.DC(), 0, 0, 10, 10, screen, x, y, desktop::kSrcCopy);
    return screen;
  };
  const struct {
    const char* name;
    bool drawn;  // something was drawn into the main form just before
    std::function<void()> then;
    bool shown;
  } kCases[] = {
      {"a wait", true, [] { desktop::Sleep(1); }, true},
      {"a wait with nothing drawn", false, [] { desktop::Sleep(1); }, false},
      {"waiting for a message", true, [&] { app->HandleMessage(); }, true},
      {"a read over the window", true, [&] { (void)readAt(120, 100); }, true},
      {"a read elsewhere", true, [&] { (void)readAt(1500, 900); }, false},
      {"a draw on the screen", true, [&] { desktop::ReleaseDC(0, readAt(1500, 900)); }, true},
      {"another draw within the frame", true,
       [&] {
         world.Advance(toolkit::kFrameMs - 1);
         main->DrawBitmap(0, 0, tile);
       },
       false},
      {"another draw a frame later", true,
       [&] {
         world.Advance(toolkit::kFrameMs);
         main->DrawBitmap(0, 0, tile);
       },
       true},
      {"a label repaint a frame later", true,
       [&] {
         world.Advance(toolkit::kFrameMs);
         main->Label()->SetCaption("ACTIF");
         main->Label()->Repaint();
       },
       true},
      {"a draw into another window", true, [&] { other->DrawBitmap(0, 0, tile); }, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    app->CreateForm(other);
    main->Show();
    desktop::ReleaseDC(0, desktop::GetDC(0));  // everything shown: a frame starts now
    if (c.drawn) main->DrawBitmap(40, 88, tile);
    world.ClearLog();
    c.then();
    EXPECT_EQ(Count(sim::LogKind::Shown), c.shown ? 1u : 0u);
  }
}

// Trace lines: the first after a quiet while reaches the control at the next
// wait, screen read or draw; later ones go in batches no more than five times
// a second, each within a quarter of a second of being written, also while the
// program is busy and takes no message; every line goes once, whatever the
// memo holds.
TEST_F(SimToolkit, MemoLinesReachTheControlWithinAQuarterSecond) {
  OtherForm* other = nullptr;
  app->CreateForm(other);
  TMemo& memo = *other->Find<TMemo>("Memo1");
  for (int i = 0; i < 1000; ++i) memo.Append("ancienne");
  desktop::Sleep(300);
  world.ClearLog();
  // A busy stretch as the bite watch makes it: a capture, a draw and a label
  // repaint every 5 ms, lines now and then, no wait and no message handling.
  std::vector<std::uint64_t> written;
  const std::uint64_t t0 = world.Now();
  TBitmap shot;
  shot.SetSize(8, 8);
  const Handle screen = desktop::GetDC(0);
  for (int pass = 0; world.Now() < t0 + 2000; ++pass) {
    if ((pass % 7 == 0 || pass == 1) && world.Now() < t0 + 1700) {
      memo.Append("ligne " + std::to_string(pass));
      written.push_back(world.Now());
    }
    world.Advance(5);
    desktop::BitBlt(shot.DC(), 0, 0, 8, 8, screen, 1500, 900, desktop::kSrcCopy);
    main->DrawBitmap(120, 240, shot);
    main->Label()->SetCaption(std::to_string(pass));
    main->Label()->Repaint();
  }
  desktop::ReleaseDC(0, screen);
  const auto shown = Entries(sim::LogKind::MemoShown);
  const auto shows = Entries(sim::LogKind::Shown);
  ASSERT_EQ(shown.size(), written.size()) << "every line once";
  std::vector<std::uint64_t> batches;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].Text, memo.Line(1000 + i));
    EXPECT_GE(shown[i].Time, written[i]);
    EXPECT_LE(shown[i].Time, written[i] + toolkit::kLineDelayMs);
    // On the screen with its batch.
    EXPECT_TRUE(std::any_of(shows.begin(), shows.end(),
                            [&](const sim::LogEntry& e) { return e.Time == shown[i].Time; }));
    if (batches.empty() || batches.back() != shown[i].Time) batches.push_back(shown[i].Time);
  }
  EXPECT_EQ(shown[0].Time, written[0] + 5) << "the first line after a quiet while goes at the next event";
  EXPECT_GT(batches.size(), 4u);
  for (std::size_t i = 1; i < batches.size(); ++i)
    EXPECT_GE(batches[i] - batches[i - 1], toolkit::kLinePaceMs);

  // A wait takes every line along.
  desktop::Sleep(0);
  memo.Append("avant l'attente");
  memo.Append("juste avant");
  world.ClearLog();
  desktop::Sleep(1);
  EXPECT_EQ(Count(sim::LogKind::MemoShown), 2u);
  EXPECT_EQ(memo.LinesShown(), memo.LineCount());
}

}  // namespace
