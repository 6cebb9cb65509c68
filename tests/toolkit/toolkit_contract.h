// The toolkit's contract, one table of cases for every desktop: the simulated
// one (tests/sim), Win32 under Wine (tests/e2e) and X11 (tests/x11). Each
// desktop's runner hands the cases a TProbe: what only that desktop can do
// from outside the program or read from its native widgets. What is proper to
// one desktop (the simulated clock's exact times, Win32's children readable
// from outside, X11's screen) stays in that desktop's own tests.
//
// The waits are real on Win32 and X11: a check that depends on how long a
// stretch really took asks the clock, so that a loaded machine cannot fail it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/forms.h"
#include "desktop/platform.h"

namespace contract {

inline constexpr int kTickMs = 50;
inline constexpr std::uint64_t kLinePaceMs = 200;  // trace lines: at most one batch per this time

inline const TComponentSpec kMainComponents[] = {
    {.Name = "Label1", .Left = 10, .Top = 10, .Width = 34, .Height = 15, .Caption = "Label1"},
    {.Name = "Big",
     .Left = 10,
     .Top = 30,
     .Width = 226,
     .Height = 27,
     .Caption = "Ctrl + F1",
     .Font = {"Arial", -24, clLime}},
    {.Kind = TComponentKind::Memo,
     .Name = "Memo",
     .Left = 10,
     .Top = 70,
     .Width = 200,
     .Height = 80,
     .ScrollBars = true},
    {.Kind = TComponentKind::Button,
     .Name = "Button1",
     .Left = 220,
     .Top = 70,
     .Width = 75,
     .Height = 25,
     .Caption = "clear"},
    {.Kind = TComponentKind::Timer, .Name = "Timer1", .Interval = kTickMs},
};
inline const TFormSpec kMainSpec{"ContractMain", 40, 60, 320, 260, kMainComponents};
// A slow timer: it bounds a wait that nothing else ends.
inline const TComponentSpec kOtherComponents[] = {
    {.Kind = TComponentKind::Timer, .Name = "Timer1", .Interval = 2000},
};
inline const TFormSpec kOtherSpec{"ContractOther", 420, 60, 200, 100, kOtherComponents};
// A heartbeat: it keeps the waits of a loop that must see time pass short.
inline const TComponentSpec kBeatComponents[] = {
    {.Kind = TComponentKind::Timer, .Name = "Timer1", .Interval = 10},
};
inline const TFormSpec kBeatSpec{"ContractBeat", 420, 200, 120, 60, kBeatComponents};

class TMainForm : public TForm {
 public:
  TMainForm() : TForm(kMainSpec) {}
  void Dispatch(TMessage& m) override { messages.push_back(m); }

  TLabel* Label1 = nullptr;
  TLabel* Big = nullptr;
  TMemo* Memo = nullptr;
  TButton* ClearButton = nullptr;
  TTimer* Timer1 = nullptr;
  std::vector<TMessage> messages;
  std::vector<std::uint64_t> tickTimes;
  std::function<void()> onTick;
  std::function<void()> onClose;
  int ticks = 0;
  int clicks = 0;
  int closes = 0;
  TCloseAction closeAction = TCloseAction::caNone;

 protected:
  void BindComponents() override {
    Label1 = Find<TLabel>("Label1");
    Big = Find<TLabel>("Big");
    Memo = Find<TMemo>("Memo");
    ClearButton = Find<TButton>("Button1");
    Timer1 = Find<TTimer>("Timer1");
    Timer1->OnTimer = [this] {
      ++ticks;
      tickTimes.push_back(desktop::GetTickCount64());
      if (onTick) onTick();
    };
    ClearButton->OnClick = [this] { ++clicks; };
  }
  void FormClose(TForm*, TCloseAction& action) override {
    ++closes;
    closeAction = action;
    if (onClose) onClose();
  }
};

class TTickingForm : public TForm {
 public:
  explicit TTickingForm(const TFormSpec& spec) : TForm(spec) {}
  int ticks = 0;
  TCloseAction closeAction = TCloseAction::caNone;

 protected:
  void BindComponents() override {
    Find<TTimer>("Timer1")->OnTimer = [this] { ++ticks; };
  }
  void FormClose(TForm*, TCloseAction& action) override { closeAction = action; }
};
class TOtherForm : public TTickingForm {
 public:
  TOtherForm() : TTickingForm(kOtherSpec) {}
};
class TBeatForm : public TTickingForm {
 public:
  TBeatForm() : TTickingForm(kBeatSpec) {}
};

// What only the desktop under test can do or read.
class TProbe {
 public:
  virtual ~TProbe() = default;
  // Shows the form and lets the window system put it on the screen.
  virtual void ShowForm(TForm& form) = 0;
  // A close request from outside (the window manager's, another program's),
  // delivered as the window system delivers it: not handled yet.
  virtual void RequestClose(TForm& form) = 0;
  // Makes a message reach `form` from outside the program about `delayMs` from
  // now, while the program waits; returns the message the form will get.
  virtual TMessage ArriveLater(TForm& form, int delayMs) = 0;
  virtual void Settle() {}  // after ArriveLater's message was handled
  // The lines the memo's native control holds, in order.
  virtual std::vector<std::string> MemoLines(const TMemo& memo) = 0;
  // The user's click on the button, through the native control.
  virtual void ClickNatively(TButton& button) = 0;
};

struct TCase {
  const char* name;
  void (*run)(TProbe& probe, TApplication& app, TMainForm& main);
};

// Handles messages until `done`, at most `rounds` times.
template <class Done>
bool PumpUntil(TApplication& app, Done done, int rounds = 300) {
  for (int i = 0; i < rounds && !done(); ++i) app.HandleMessage();
  return done();
}

// ---------------------------------------------------------------- the cases

// Ticks never pile up: a busy stretch however long leaves at most one tick;
// none comes before its interval; the next comes at the following handling.
inline void ABusyStretchLeavesOneTick(TProbe&, TApplication& app, TMainForm& main) {
  for (const int busyMs : {10, 80, 1000}) {
    SCOPED_TRACE(busyMs);
    main.Timer1->SetEnabled(false);
    const std::uint64_t beforeSet = desktop::GetTickCount64();
    main.Timer1->SetEnabled(true);  // a new count from now
    const std::uint64_t afterSet = desktop::GetTickCount64();
    main.ticks = 0;
    main.tickTimes.clear();
    desktop::Sleep(static_cast<std::uint32_t>(busyMs));
    const std::uint64_t busyEnd = desktop::GetTickCount64();
    app.HandleMessage();  // what is due, then a wait that ends at the next tick
    const std::uint64_t handled = desktop::GetTickCount64();
    EXPECT_LE(main.ticks, 1);
    if (busyEnd - afterSet >= kTickMs) {
      EXPECT_EQ(main.ticks, 1) << "the stretch outlasted the interval";
    }
    if (handled - beforeSet < kTickMs) {
      EXPECT_EQ(main.ticks, 0) << "no tick before the interval";
    }
    for (const std::uint64_t at : main.tickTimes) {
      EXPECT_GE(at - beforeSet + 1, static_cast<std::uint64_t>(kTickMs)) << "a tick before its interval";
    }
    const int first = main.ticks;
    app.HandleMessage();  // that tick
    EXPECT_EQ(main.ticks, first + 1);
  }
}

// Disabled, a timer ticks no more (a tick already queued may still come);
// enabled again, it ticks.
inline void ADisabledTimerStops(TProbe&, TApplication& app, TMainForm& main) {
  TBeatForm* beat = nullptr;
  app.CreateForm(beat);
  const int before = main.ticks;
  EXPECT_TRUE(PumpUntil(app, [&] { return main.ticks >= before + 3; }));
  main.Timer1->SetEnabled(false);
  PumpUntil(
      app, [] { return false; }, 3);
  const int stopped = main.ticks;
  const int beats = beat->ticks;
  PumpUntil(
      app, [] { return false; }, 20);
  EXPECT_EQ(main.ticks, stopped);
  EXPECT_GT(beat->ticks, beats) << "the loop saw time pass";
  main.Timer1->SetEnabled(true);
  EXPECT_TRUE(PumpUntil(app, [&] { return main.ticks > stopped; }));
}

// The wait for the next message ends when one arrives and leaves it queued.
inline void TheWaitLeavesTheMessageThatEndedItQueued(TProbe& probe, TApplication& app, TMainForm& main) {
  main.Timer1->SetEnabled(false);
  TOtherForm* other = nullptr;
  app.CreateForm(other);
  const TMessage expected = probe.ArriveLater(main, 150);
  // Nothing waits: each handling waits for the message or, should it come
  // late from the other process, for the slow timer. The first wait that the
  // timer did not end is the one the message ended, and it leaves it queued.
  bool endedByTheMessage = false;
  for (int round = 0; round < 15 && !endedByTheMessage; ++round) {
    const int ticks = other->ticks;
    app.HandleMessage();
    ASSERT_TRUE(main.messages.empty()) << "the wait handled the message that ended it";
    endedByTheMessage = other->ticks == ticks;
  }
  EXPECT_TRUE(endedByTheMessage) << "the message did not come within 15 of the slow timer's intervals";
  EXPECT_TRUE(PumpUntil(
      app, [&] { return !main.messages.empty(); }, 15));
  probe.Settle();
  ASSERT_EQ(main.messages.size(), 1u);
  EXPECT_EQ(main.messages[0].Msg, expected.Msg);
  EXPECT_EQ(main.messages[0].WParam, expected.WParam);
  EXPECT_EQ(main.messages[0].LParam, expected.LParam);
}

// A close request from outside takes effect when messages are handled: a
// form other than the main one hides; the main form's ends the application,
// and the tick due with it no longer runs.
inline void CloseRequestsTakeEffectWhenMessagesAreHandled(TProbe& probe, TApplication& app, TMainForm& main) {
  TOtherForm* other = nullptr;
  app.CreateForm(other);
  probe.ShowForm(main);
  probe.ShowForm(*other);
  ASSERT_TRUE(main.Visible());
  ASSERT_TRUE(other->Visible());

  probe.RequestClose(*other);
  desktop::Sleep(200);  // busy: nothing happens yet
  EXPECT_TRUE(other->Visible());
  // Handled once messages are: at the first handling after it arrived, which
  // from another process may be a few handlings on.
  EXPECT_TRUE(PumpUntil(app, [&] { return !other->Visible(); }));
  EXPECT_EQ(other->closeAction, TCloseAction::caHide);
  EXPECT_FALSE(app.Terminated());

  probe.RequestClose(main);
  desktop::Sleep(200);  // a tick falls due as well
  EXPECT_EQ(main.closes, 0);
  // No tick after the close handler, the one due with it included.
  int ticksAtClose = -1;
  main.onClose = [&] { ticksAtClose = main.ticks; };
  EXPECT_TRUE(PumpUntil(app, [&] { return app.Terminated(); }));
  main.onClose = nullptr;
  EXPECT_EQ(main.closes, 1);
  EXPECT_EQ(main.closeAction, TCloseAction::caFree);
  EXPECT_TRUE(app.Terminated());
  const int ticks = main.ticks;
  EXPECT_EQ(ticks, ticksAtClose);
  desktop::Sleep(2 * kTickMs);
  app.HandleMessage();  // and no tick after the close handler
  EXPECT_EQ(main.ticks, ticks);
}

// A close made while a handler runs is carried out once the handler returned.
inline void ACloseMadeInAHandlerWaitsForItsEnd(TProbe&, TApplication& app, TMainForm& main) {
  int closesInHandler = -1;
  main.onTick = [&] {
    main.Close();
    closesInHandler = main.closes;
  };
  EXPECT_TRUE(PumpUntil(app, [&] { return closesInHandler >= 0; }));
  EXPECT_EQ(closesInHandler, 0);
  EXPECT_EQ(main.closes, 1);
  EXPECT_TRUE(app.Terminated());
}

// Labels size themselves to their caption; a bigger font makes a taller one.
inline void LabelsSizeThemselvesToTheirCaption(TProbe&, TApplication&, TMainForm& main) {
  TLabel& label = *main.Label1;
  label.SetCaption("i");
  const TRect narrow = label.Bounds();
  label.SetCaption("Position souris : ");
  const TRect wide = label.Bounds();
  EXPECT_EQ(narrow.Left, 10);
  EXPECT_EQ(narrow.Top, 10);
  EXPECT_GT(wide.Right - wide.Left, 3 * (narrow.Right - narrow.Left));
  const TRect big = main.Big->Bounds();
  EXPECT_GT(big.Bottom - big.Top, wide.Bottom - wide.Top);
  EXPECT_EQ(main.Big->FontColor(), clLime);
  main.Big->SetFontColor(clRed);
  EXPECT_EQ(main.Big->FontColor(), clRed);
  for (const char* caption : {"640 , 480", "pas de fenetre Wow Détectée", "-1280 , 200", "x"}) {
    SCOPED_TRACE(caption);
    label.SetCaption(caption);
    EXPECT_EQ(label.Caption(), caption);
  }
  label.SetCaption("pas de fenetre Wow Détectée");
  EXPECT_GT(label.Bounds().Right - label.Bounds().Left, wide.Right - wide.Left);
}

// The memo's lines reach its control, in order, at the latest at the next
// pass of the message loop; the button's click runs its handler.
inline void MemoLinesReachTheControl(TProbe& probe, TApplication& app, TMainForm& main) {
  probe.ShowForm(main);
  TMemo& memo = *main.Memo;
  memo.Append("Toggle Actif");
  memo.Append("zone gauche  512");
  memo.Append("on attend que la bouchon soit lancé");
  EXPECT_EQ(memo.LineCount(), 3u);
  EXPECT_EQ(memo.Line(1), "zone gauche  512");
  app.HandleMessage();
  EXPECT_EQ(probe.MemoLines(memo), (std::vector<std::string>{"Toggle Actif", "zone gauche  512",
                                                             "on attend que la bouchon soit lancé"}));
  probe.ClickNatively(*main.ClearButton);
  EXPECT_EQ(main.clicks, 1);
  memo.Clear();
  EXPECT_EQ(memo.LineCount(), 0u);
  EXPECT_TRUE(probe.MemoLines(memo).empty());
  memo.Append("");
  memo.Append("lancelaligne");
  EXPECT_EQ(memo.Line(1), "lancelaligne");
  app.HandleMessage();
  EXPECT_EQ(probe.MemoLines(memo), (std::vector<std::string>{"", "lancelaligne"}));
}

// A busy program that passes no message: after a quiet while a line goes at
// the next draw; one just after a batch waits for its period, or for a wait.
inline void MemoLinesGoInBatches(TProbe& probe, TApplication&, TMainForm& main) {
  probe.ShowForm(main);
  TMemo& memo = *main.Memo;
  desktop::Sleep(300);
  memo.Append("cherche le bouchon");
  main.Repaint();
  EXPECT_EQ(probe.MemoLines(memo), (std::vector<std::string>{"cherche le bouchon"}));
  const std::uint64_t batch = memo.LinesShownAt().value_or(0);
  memo.Append("classicSommeDeControle 4242");
  main.Repaint();
  // Held while the batch is younger than its period; a loaded machine may
  // have taken longer than that to get here, and then the line may go.
  if (desktop::GetTickCount64() - batch < kLinePaceMs) {
    EXPECT_EQ(probe.MemoLines(memo), (std::vector<std::string>{"cherche le bouchon"}));
  }
  desktop::Sleep(1);
  EXPECT_EQ(probe.MemoLines(memo),
            (std::vector<std::string>{"cherche le bouchon", "classicSommeDeControle 4242"}));
}

inline const TCase kCases[] = {
    {"ABusyStretchLeavesOneTick", &ABusyStretchLeavesOneTick},
    {"ADisabledTimerStops", &ADisabledTimerStops},
    {"TheWaitLeavesTheMessageThatEndedItQueued", &TheWaitLeavesTheMessageThatEndedItQueued},
    {"CloseRequestsTakeEffectWhenMessagesAreHandled", &CloseRequestsTakeEffectWhenMessagesAreHandled},
    {"ACloseMadeInAHandlerWaitsForItsEnd", &ACloseMadeInAHandlerWaitsForItsEnd},
    {"LabelsSizeThemselvesToTheirCaption", &LabelsSizeThemselvesToTheirCaption},
    {"MemoLinesReachTheControl", &MemoLinesReachTheControl},
    {"MemoLinesGoInBatches", &MemoLinesGoInBatches},
};

// Runs each case on a fresh application whose main form is a TMainForm;
// `probe` makes the desktop's probe, `setUp` readies the desktop for a case.
// A runner instantiates it: INSTANTIATE_TEST_SUITE_P(Desktop, ToolkitContract,
// ::testing::ValuesIn(contract::kCases), contract::CaseName).
inline std::string CaseName(const ::testing::TestParamInfo<TCase>& info) { return info.param.name; }

}  // namespace contract
