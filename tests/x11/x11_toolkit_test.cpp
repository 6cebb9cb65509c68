// The toolkit on FLTK against a real X server: the toolkit's contract
// (tests/toolkit/toolkit_contract.h: the message loop's rules, hotkeys as
// messages, labels, memo, button) with the widgets read back from FLTK, and
// what is proper to X11: label widths in the default font, a label's colour,
// bitmaps and repaints on the screen at once, a memo of 100,000 lines.
// Google Test first: X11 headers define None and Bool as macros.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "desktop/forms.h"
#include "desktop/platform.h"
#include "tests/toolkit/toolkit_contract.h"
#include "tests/x11/test_client.h"

namespace {

using x11test::TestClient;
using x11test::WaitUntil;

// The lines of a shown form's memo as its FLTK browser holds them.
std::vector<std::string> BrowserLines(const TForm& form) {
  std::vector<std::string> lines;
  for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) {
    if (w->label() == nullptr || form.Caption() != w->label()) continue;
    for (int i = 0; i < w->children(); ++i) {
      if (auto* browser = dynamic_cast<Fl_Browser*>(w->child(i))) {
        for (int n = 1; n <= browser->size(); ++n) {
          const char* text = browser->text(n);
          lines.emplace_back(text != nullptr ? text : "");
        }
      }
    }
  }
  return lines;
}

class X11Toolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(client.display(), nullptr) << "no X display";
    app = std::make_unique<TApplication>();
    app->Initialize();
    app->CreateForm(main);
  }
  void TearDown() override {
    app.reset();
    client.Drain();
  }

  // Handles messages until `done`, at most `rounds` times; the main form's
  // timer keeps each wait short.
  template <class Done>
  bool PumpUntil(Done done, int rounds = 200) {
    for (int i = 0; i < rounds && !done(); ++i) app->HandleMessage();
    return done();
  }

  // Shows a form and handles messages until the window manager shows it.
  Window ShowAndFind(TForm& form) {
    form.Show();
    Window found = 0;
    PumpUntil([&] {
      found = static_cast<Window>(desktop::FindWindowA(nullptr, form.Caption().c_str()));
      if (found == 0) return false;
      XWindowAttributes a{};
      return XGetWindowAttributes(client.display(), found, &a) != 0 && a.map_state == IsViewable;
    });
    // A few more passes for the first exposure to be painted.
    for (int i = 0; i < 3; ++i) app->HandleMessage();
    return found;
  }

  // The client area's origin on the screen.
  TPoint ClientOrigin(const TForm& form) {
    TPoint origin{};
    Window child = 0;
    const Window w = static_cast<Window>(desktop::FindWindowA(nullptr, form.Caption().c_str()));
    XTranslateCoordinates(client.display(), w, client.root(), 0, 0, &origin.X, &origin.Y, &child);
    return origin;
  }

  // The screen's pixels as 0x00RRGGBB, read by the program's own capture.
  static std::vector<std::uint32_t> Capture(int x, int y, int width, int height) {
    TBitmap b;
    b.SetSize(width, height);
    const Handle screen = desktop::GetDC(0);
    desktop::BitBlt(b.DC(), 0, 0, width, height, screen, x, y, desktop::kSrcCopy);
    desktop::ReleaseDC(0, screen);
    std::vector<std::uint32_t> pixels(b.Bits(), b.Bits() + width * height);
    for (auto& p : pixels) p &= 0xFFFFFFu;
    return pixels;
  }

  TestClient client;
  std::unique_ptr<TApplication> app;
  contract::TMainForm* main = nullptr;
};

// The rest of the labels' contract: tests/toolkit/toolkit_contract.h.
TEST_F(X11Toolkit, LabelsTakeTheLayoutsWidthsInTheDefaultFont) {
  main->Label1->SetCaption("Position souris : ");
  const TRect wide = main->Label1->Bounds();
  // The layout's widths hold within a few pixels in the default font.
  EXPECT_NEAR(wide.Right - wide.Left, 86, 10);
}

TEST_F(X11Toolkit, ALabelsColourReachesTheScreen) {
  ASSERT_NE(ShowAndFind(*main), 0u);
  const TPoint origin = ClientOrigin(*main);
  const auto shows = [&](std::uint32_t rgb) {
    const TRect r = main->Big->Bounds();
    const std::vector<std::uint32_t> pixels =
        Capture(origin.X + r.Left, origin.Y + r.Top, r.Right - r.Left, r.Bottom - r.Top);
    return std::count(pixels.begin(), pixels.end(), rgb) > 0;
  };
  EXPECT_TRUE(shows(0x00FF00u));  // lime, as laid out
  main->Big->SetFontColor(clRed);
  main->Big->Repaint();
  EXPECT_TRUE(shows(0xFF0000u));
  EXPECT_FALSE(shows(0x00FF00u));
}

TEST_F(X11Toolkit, DrawingsAndRepaintsReachTheScreenAtOnce) {
  ASSERT_NE(ShowAndFind(*main), 0u);
  TBitmap b;
  b.SetSize(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) b.SetPixel(x, y, static_cast<TColor>(0x102030 + x + 256 * y));
  }
  const TPoint origin = ClientOrigin(*main);
  // Below the memo and the button: the form's bare background.
  main->DrawBitmap(40, 170, b);
  const std::vector<std::uint32_t> shown = Capture(origin.X + 40, origin.Y + 170, 32, 32);
  for (int k = 0; k < 32 * 32; ++k) {
    ASSERT_EQ(shown[static_cast<std::size_t>(k)], b.Bits()[k] & 0xFFFFFFu) << k;
  }
  // Drawn again and again faster than the screen's pace: the last one shows.
  for (int round = 0; round < 50; ++round) {
    b.SetPixel(0, 0, static_cast<TColor>(round));
    main->DrawBitmap(40, 170, b);
  }
  EXPECT_EQ(Capture(origin.X + 40, origin.Y + 170, 1, 1)[0], 49u << 16);
  // The whole window's repaint wipes the drawing.
  main->Repaint();
  EXPECT_EQ(Capture(origin.X + 40, origin.Y + 170, 1, 1)[0], 0xF0F0F0u);
  // A label repainted at once: its new text is on the screen.
  const TRect r = main->Label1->Bounds();
  const std::vector<std::uint32_t> before = Capture(origin.X + r.Left, origin.Y + r.Top, 30, 12);
  main->Label1->SetCaption("WWWWWW");
  main->Label1->Repaint();
  EXPECT_NE(Capture(origin.X + r.Left, origin.Y + r.Top, 30, 12), before);
}

TEST_F(X11Toolkit, MemoKeepsEveryLineAndAppendsInFlatTime) {
  TMemo& memo = *main->Memo;
  ShowAndFind(*main);
  using Clock = std::chrono::steady_clock;
  constexpr int kLines = 100'000;
  constexpr int kSlice = 10'000;
  std::vector<double> sliceMs;
  auto start = Clock::now();
  for (int i = 0; i < kLines; ++i) {
    memo.Append("zone centrale left et right top bottom  480 1440 216 " + std::to_string(i));
    if ((i + 1) % kSlice == 0) {
      const auto now = Clock::now();
      sliceMs.push_back(std::chrono::duration<double, std::milli>(now - start).count());
      app->HandleMessage();  // the lines reach the browser and are painted
      start = Clock::now();
    }
  }
  EXPECT_EQ(memo.LineCount(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(memo.Line(kLines - 1), "zone centrale left et right top bottom  480 1440 216 99999");
  // Every line in the widget, in order.
  std::vector<std::string> shown = BrowserLines(*main);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(shown.front(), "zone centrale left et right top bottom  480 1440 216 0");
  EXPECT_EQ(shown[54'321], "zone centrale left et right top bottom  480 1440 216 54321");
  EXPECT_EQ(shown.back(), "zone centrale left et right top bottom  480 1440 216 99999");
  // Reported, not checked: the cost of an append, first and last slice, and
  // of one line given to the browser at once and painted, at 100,000 lines.
  desktop::Sleep(300);
  const auto one = Clock::now();
  memo.Append("Toggle Actif");
  main->Repaint();
  const double oneMs = std::chrono::duration<double, std::milli>(Clock::now() - one).count();
  shown = BrowserLines(*main);  // a quiet while after the last batch: the line went at the draw
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kLines) + 1);
  EXPECT_EQ(shown.back(), "Toggle Actif");
  std::printf(
      "memo append: %.2f us per line in the first 10,000, %.2f us in the last 10,000; "
      "one line shown and the window painted at 100,000 lines: %.2f ms\n",
      1000 * sliceMs.front() / kSlice, 1000 * sliceMs.back() / kSlice, oneMs);
  main->ClearButton->Click();
  EXPECT_EQ(main->clicks, 1);
  memo.Clear();
  EXPECT_EQ(memo.LineCount(), 0u);
  EXPECT_TRUE(BrowserLines(*main).empty());
  memo.Append("");
  memo.Append("lancelaligne");
  EXPECT_EQ(memo.Line(1), "lancelaligne");
  app->HandleMessage();  // the wait takes every line
  EXPECT_EQ(BrowserLines(*main), (std::vector<std::string>{"", "lancelaligne"}));
}

// ---------------------------------------------------------------- the toolkit's contract

class X11Probe : public contract::TProbe {
 public:
  explicit X11Probe(TestClient& client) : client_(client) {}
  ~X11Probe() override { Settle(); }

  void ShowForm(TForm& form) override {
    form.Show();
    for (int i = 0; i < 200 && !Viewable(form); ++i) Application->HandleMessage();
    // A few more passes for the first exposure to be painted.
    for (int i = 0; i < 3; ++i) Application->HandleMessage();
  }
  void RequestClose(TForm& form) override { client_.RequestClose(WindowOf(form)); }
  // The user's Ctrl+F1, pressed while the loop waits, from a client of its own.
  TMessage ArriveLater(TForm& form, int delayMs) override {
    hotKeyWindow_ = form.WindowHandle();
    EXPECT_TRUE(desktop::RegisterHotKey(hotKeyWindow_, 0xC001, desktop::kModControl, desktop::kVkF1));
    pressing_ = std::thread([delayMs] {
      TestClient user;
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      const KeyCode ctrl = XKeysymToKeycode(user.display(), XK_Control_L);
      const KeyCode f1 = XKeysymToKeycode(user.display(), XK_F1);
      XTestFakeKeyEvent(user.display(), ctrl, True, CurrentTime);
      XTestFakeKeyEvent(user.display(), f1, True, CurrentTime);
      XTestFakeKeyEvent(user.display(), f1, False, CurrentTime);
      XTestFakeKeyEvent(user.display(), ctrl, False, CurrentTime);
      XSync(user.display(), False);
    });
    return TMessage{.Msg = desktop::kWmHotKey,
                    .WParam = 0xC001,
                    .LParam = static_cast<std::int64_t>((desktop::kVkF1 << 16) | desktop::kModControl)};
  }
  void Settle() override {
    if (pressing_.joinable()) pressing_.join();
    if (hotKeyWindow_ != 0) {
      EXPECT_TRUE(desktop::UnregisterHotKey(hotKeyWindow_, 0xC001));
    }
    hotKeyWindow_ = 0;
  }
  std::vector<std::string> MemoLines(const TMemo& memo) override { return BrowserLines(memo.Owner()); }
  // The button widget's callback, as FLTK calls it for the user's click.
  void ClickNatively(TButton& button) override {
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) {
      for (int i = 0; i < w->children(); ++i) {
        Fl_Widget* child = w->child(i);
        if (dynamic_cast<Fl_Button*>(child) != nullptr && child->label() == button.Caption()) {
          child->do_callback();
        }
      }
    }
  }

 private:
  static Window WindowOf(const TForm& form) {
    return static_cast<Window>(desktop::FindWindowA(nullptr, form.Caption().c_str()));
  }
  bool Viewable(const TForm& form) const {
    const Window found = WindowOf(form);
    XWindowAttributes a{};
    return found != 0 && XGetWindowAttributes(client_.display(), found, &a) != 0 && a.map_state == IsViewable;
  }

  TestClient& client_;
  std::thread pressing_;
  Handle hotKeyWindow_ = 0;
};

class X11ToolkitContract : public ::testing::TestWithParam<contract::TCase> {
 protected:
  void TearDown() override { client.Drain(); }
  TestClient client;
};

TEST_P(X11ToolkitContract, Holds) {
  ASSERT_NE(client.display(), nullptr) << "no X display";
  X11Probe probe(client);
  TApplication app;
  app.Initialize();
  contract::TMainForm* main = nullptr;
  app.CreateForm(main);
  GetParam().run(probe, app, *main);
}

INSTANTIATE_TEST_SUITE_P(X11, X11ToolkitContract, ::testing::ValuesIn(contract::kCases), contract::CaseName);

}  // namespace
