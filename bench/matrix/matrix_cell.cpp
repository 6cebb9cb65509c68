#include "bench/matrix/matrix_cell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "app/bite_rule.h"
#include "app/tolvank_project.h"
#include "app/tolvank_unit.h"
#include "common/ltrace_unit.h"
#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/sim/state.h"
#include "desktop/sim/world.h"
#include "pond/sim/sim_pond.h"

namespace matrix {
namespace {

// From the program's decision to the right button reaching the pond: the
// 20 ms it waits with shift held, then 40 ms with the pointer on the float.
constexpr std::uint64_t kHookLatencyMs = 60;
// The program's reference is the average of the watch's first 3 s.
constexpr std::uint64_t kAveragingMs = 3000;
// A frame of the game: by then it has painted over whatever else was on the water.
constexpr std::uint64_t kSettleMs = 2 * pond::kFrameMs;

// A fresh simulated desktop with the pond and the program on it, the automation on.
class Bench {
 public:
  explicit Bench(const CellOptions& options) {
    sim::World& w = sim::World::Get();
    w.Reset();
    pond::PondObservers observers;
    observers.Frame = [this](const pond::PondModel& model) {
      // A bite of this cast, not the end of the last one's.
      if (!biteAt_ && model.Stats().bites > bites_) biteAt_ = model.Now();
      // The float as it stands now: a click comes after the frame of its moment.
      float_ = model.BobberShown() ? model.BobberRect() : TRect{};
    };
    observers.Input = [this](const pond::InputEvent& e) {
      if (e.Kind != pond::InputKind::ButtonDown || e.Code != int(pond::MouseButton::Right)) return;
      clickOnFloat_ = e.X >= float_.Left && e.X < float_.Right && e.Y >= float_.Top && e.Y < float_.Bottom;
    };
    pond_ = pond::StartPond(options.Pond, pond::kPondOuter, std::move(observers));
    demarrage_ = std::make_unique<TDemarrage>();
    w.CaptureCostMs = std::uint64_t(options.CaptureMicros / 1000);
    w.CaptureCostMicros = std::uint64_t(options.CaptureMicros % 1000);
    Form1->BotActif = true;
  }
  ~Bench() {
    demarrage_.reset();
    sim::World::Get().Reset();
  }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  pond::PondStats Stats() const { return pond_->Stats(); }
  // The first moment this cast's bite was seen; empty before it.
  std::optional<std::uint64_t> BiteAt() const { return biteAt_; }
  // Whether this cast's last right click fell on the float itself (not only
  // in a cursor area wider than it).
  bool ClickOnFloat() const { return clickOnFloat_; }

  // Before each cast: the logs stay short.
  void NextCast(int cast) {
    sim::World::Get().ClearLog();
    if (cast % 10 == 9) Trace_Form->Trace_Memo->Clear();
    biteAt_.reset();
    clickOnFloat_ = false;
    bites_ = pond_->Stats().bites;
  }

 private:
  std::shared_ptr<pond::HostedPond> pond_;
  std::optional<std::uint64_t> biteAt_;
  TRect float_{};
  bool clickOnFloat_ = false;
  int bites_ = 0;
  std::unique_ptr<TDemarrage> demarrage_;
};

std::int64_t Number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// The widest departures of the program's own watch, read from what its
// labels showed at each pass: the sample (Label7) against the reference
// (Label13) it was compared with.
Movement MovementOfWatch(std::optional<std::uint64_t> biteAt) {
  Movement m;
  bool sampled = false;
  std::int64_t sample = 0;
  std::uint64_t first = 0;
  for (const sim::LogEntry& e : sim::World::Get().Log()) {
    if (e.Kind != sim::LogKind::LabelCaption) continue;
    if (e.Name == "Label7") {
      sample = Number(e.Text);
      sampled = true;
    } else if (e.Name == "Label13" && sampled) {
      const auto reference = double(Number(e.Text));
      if (first == 0) first = e.Time;
      if (reference <= 0) continue;
      const double departure = std::abs(double(sample) - reference) / reference;
      const bool biting = biteAt && e.Time >= *biteAt;
      if (biting) {
        m.BitePeak = std::max(m.BitePeak, departure);
      } else if (departure > m.IdlePeak) {
        m.IdlePeak = departure;
        m.IdlePeakAtMs = std::int64_t(e.Time - first);
      }
      sampled = false;
    }
  }
  return m;
}

// ---------------------------------------------------------------- rules

// A rule on the capture's checksum alone, as the matrix compares them with
// the program's: fed the interior checksum of each capture.
struct Sample {
  std::uint64_t T;  // since the watch began
  double S;
};

class ChecksumCandidate : public BiteJudge {
 public:
  bool Sample(PixelView capture, std::uint64_t elapsedMs) override {
    return Hook({elapsedMs, double(ChecksumOf(capture))});
  }

 protected:
  virtual bool Hook(const matrix::Sample& s) = 0;
};

// The first sample, then the running average over the watch's first 3 s,
// with the program's former arithmetic; nothing until the first sample.
class AverageReference : public ChecksumCandidate {
 protected:
  std::optional<std::int32_t> Update(const matrix::Sample& s) {
    const auto sample = std::int32_t(s.S);
    if (!reference_) {
      reference_ = sample;
      return std::nullopt;
    }
    if (s.T < kAveragingMs) {
      reference_ = MoyenneReference(count_, *reference_, sample);
      ++count_;
    }
    return reference_;
  }

 private:
  std::optional<std::int32_t> reference_;
  std::int32_t count_ = 1;
};

// That reference with another threshold, a fraction of it.
class ThresholdRule : public AverageReference {
 public:
  explicit ThresholdRule(double fraction) : fraction_(fraction) {}

 protected:
  bool Hook(const matrix::Sample& s) override {
    const std::optional<std::int32_t> reference = Update(s);
    return reference && std::abs(double(std::int32_t(s.S)) - *reference) > *reference * fraction_;
  }

 private:
  double fraction_;
};

// A reference that follows: the average of the last 3 s (or of a shorter
// window) rather than of the first 3 s; with `swing`, the threshold is also no
// narrower than that window's range.
class TrailingRule : public ChecksumCandidate {
 public:
  TrailingRule(bool swing, std::uint64_t windowMs, double fraction = 0.05)
      : swing_(swing), windowMs_(windowMs), fraction_(fraction) {}

 protected:
  bool Hook(const matrix::Sample& s) override {
    while (!window_.empty() && window_.front().T + windowMs_ <= s.T) {
      sum_ -= window_.front().S;
      window_.pop_front();
      while (!lows_.empty() && lows_.front().T + windowMs_ <= s.T) lows_.pop_front();
      while (!highs_.empty() && highs_.front().T + windowMs_ <= s.T) highs_.pop_front();
    }
    bool hook = false;
    if (!window_.empty()) {
      const double reference = sum_ / double(window_.size());
      double threshold = reference * fraction_;
      if (swing_ && !highs_.empty()) threshold = std::max(threshold, highs_.front().S - lows_.front().S);
      hook = std::abs(s.S - reference) > threshold;
    }
    window_.push_back(s);
    sum_ += s.S;
    if (s.T < kSettleMs) return hook;
    while (!lows_.empty() && lows_.back().S >= s.S) lows_.pop_back();
    lows_.push_back(s);
    while (!highs_.empty() && highs_.back().S <= s.S) highs_.pop_back();
    highs_.push_back(s);
    return hook;
  }

 private:
  bool swing_;
  std::uint64_t windowMs_;
  double fraction_;
  std::deque<matrix::Sample> window_, lows_, highs_;
  double sum_ = 0;
};

struct NamedRule {
  const char* Name;
  std::function<std::unique_ptr<BiteJudge>()> Make;
};

// The program's own rule first, then the former one, then other candidates.
const NamedRule kRules[] = {
    {"program", [] { return std::make_unique<BiteRule>(); }},
    {"checksum 5 %", [] { return std::make_unique<ChecksumJudge>(); }},
    {"trailing+swing", [] { return std::make_unique<TrailingRule>(true, kAveragingMs); }},
    {"250 ms, 10 %", [] { return std::make_unique<TrailingRule>(false, 250, 0.10); }},
    {"checksum 15 %", [] { return std::make_unique<ThresholdRule>(0.15); }},
};

// The colour bytes and the thirds of the rows of a capture's interior, as the
// program's interior checksum counts them.
struct Parts {
  double Channel[3] = {0, 0, 0};
  double Rows[3] = {0, 0, 0};
};

Parts PartsOf(const TBitmap& b) {
  Parts p;
  const std::uint32_t* pixels = b.Bits();
  const int width = b.Width(), height = b.Height();
  if (pixels == nullptr) return p;
  for (int y = 1; y < height - 1; ++y) {
    const int third = std::min(2, (y - 1) * 3 / std::max(1, height - 2));
    for (int x = 1; x < width - 1; ++x) {
      const std::uint32_t px = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      const double r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, bl = px & 0xFF;
      p.Channel[0] += r, p.Channel[1] += g, p.Channel[2] += bl;
      p.Rows[third] += r + g + bl;
    }
  }
  return p;
}

// The watch's capture of the zone, as the program's BitBlt makes it on the
// simulated desktop (the same screen, the same charge of virtual time), with
// the rows copied whole.
void Capture(TBitmap& b, TRect z, Handle screenDc) {
  sim::Screen& screen = sim::World::Get().GetScreen();
  const int width = z.Right - z.Left, height = z.Bottom - z.Top;
  const bool inside = z.Left >= screen.OriginX && z.Top >= screen.OriginY &&
                      z.Right <= screen.OriginX + screen.Width && z.Bottom <= screen.OriginY + screen.Height;
  if (!inside || b.Bits() == nullptr) {
    desktop::BitBlt(b.DC(), 0, 0, width, height, screenDc, z.Left, z.Top, desktop::kSrcCopy);
    return;
  }
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = screen.Pixels.data() +
                               std::size_t(z.Top - screen.OriginY + y) * std::size_t(screen.Width) +
                               std::size_t(z.Left - screen.OriginX);
    std::copy(row, row + width, b.Bits() + std::size_t(y) * std::size_t(width));
  }
  sim::ChargeCapture();
}

// Whether this cast's search delimited its zone again, the first one too small
// to watch: it says so in the trace.
bool DelimitedAgain() {
  for (const sim::LogEntry& e : sim::World::Get().Log()) {
    if (e.Kind == sim::LogKind::MemoAppend && e.Text == kTraceNouvelleDelimitation) return true;
  }
  return false;
}

Outcome Judge(std::optional<std::uint64_t> hookAt, std::optional<std::uint64_t> biteAt, int biteWindowMs) {
  if (!hookAt) return Outcome::Missed;
  const std::uint64_t lands = *hookAt + kHookLatencyMs;
  if (!biteAt || lands < *biteAt) return Outcome::Early;
  return lands < *biteAt + std::uint64_t(biteWindowMs) ? Outcome::Caught : Outcome::Missed;
}

void Count(Outcome o, int& caught, int& early, int& missed) {
  if (o == Outcome::Caught) ++caught;
  if (o == Outcome::Early) ++early;
  if (o == Outcome::Missed) ++missed;
}

}  // namespace

CellResult RunCell(const CellOptions& options) {
  Bench bench(options);
  CellResult r;
  for (int cast = 0; cast < options.Casts; ++cast) {
    bench.NextCast(cast);
    const pond::PondStats before = bench.Stats();
    Form1->LancerCycle();
    const pond::PondStats& after = bench.Stats();
    CastRecord record;
    bool watched = false;
    bool givenUp = false;  // found, but too small to watch: not hooked
    const bool again = DelimitedAgain();
    std::optional<std::uint64_t> castAt;
    for (const sim::LogEntry& e : sim::World::Get().Log()) {
      if (e.Kind == sim::LogKind::KeyEvent && e.A == pond::kCastKey && !castAt) castAt = e.Time;
      if (e.Kind != sim::LogKind::LabelCaption) continue;
      watched = watched || e.Name == "Label7";
      givenUp = givenUp || e.Text == kStatutZoneTropPetite;
      // The watch's first pass: a zone too small to watch never gets one.
      if (castAt && e.Name == "Label7" && record.ToWatchMs < 0)
        record.ToWatchMs = std::int64_t(e.Time - *castAt);
    }
    const bool clicked = after.clicksReceived > before.clicksReceived;
    record.Watched = watched;
    ++r.Casts;
    if (again) ++r.Redelimited;
    if (givenUp && !clicked) {
      ++r.Found;
      ++r.TooSmall;
      record.Result = Outcome::Missed;
      ++r.Missed;
    } else if (clicked) {
      ++r.Found;
      ++r.Hooked;
      if (!bench.ClickOnFloat()) ++r.ClicksOffFloat;
      if (after.catches > before.catches) {
        record.Result = Outcome::Caught;
        ++r.Caught;
      } else if (after.earlyHooks > before.earlyHooks) {
        record.Result = Outcome::Early;
        ++r.Early;
      } else {
        record.Result = Outcome::Missed;
        ++r.Missed;
        if (after.clicksOffBobber > before.clicksOffBobber) ++r.ClicksOffBobber;
      }
      record.Move = MovementOfWatch(bench.BiteAt());
    }
    r.Records.push_back(record);
  }
  return r;
}

Replay ReplayRules(const CellOptions& options) {
  Bench bench(options);
  Replay replay;
  std::vector<RuleFigures>& figures = replay.Rules;
  for (const NamedRule& rule : kRules) figures.push_back({rule.Name});
  const int biteWindow = options.Pond.BiteWindowMs;
  for (int cast = 0; cast < options.Casts; ++cast) {
    bench.NextCast(cast);
    Form1->DeterminePositionFenetreWow();
    desktop::SetForegroundWindow(Form1->WowHandle);
    if (!Form1->LanceLaLigne() || !Form1->ChercheLeBouchon()) continue;
    if (DelimitedAgain()) ++replay.Redelimited;
    for (RuleFigures& f : figures) ++f.Found;

    const TRect z = Form1->ZoneBouchon;
    const int width = z.Right - z.Left, height = z.Bottom - z.Top;
    std::vector<std::optional<std::uint64_t>> hookAt(figures.size());
    if (!ZoneSurveillable(width, height)) {
      // The program's watch gives up at once on so small a capture and the
      // cycle gives the cast up unhooked: the search's doing, not a rule's;
      // counted apart.
      for (RuleFigures& f : figures) {
        --f.Found;
        ++f.TooSmall;
      }
      continue;
    }
    {
      std::vector<std::unique_ptr<BiteJudge>> rules;
      for (const NamedRule& rule : kRules) rules.push_back(rule.Make());
      auto* program = dynamic_cast<BiteRule*>(rules.front().get());
      TBitmap b;
      b.SetWidth(width);
      b.SetHeight(height);
      const Handle screen = desktop::GetDC(0);
      sim::World& w = sim::World::Get();
      const std::uint64_t start = w.Now();
      // The program's reference, whole and in parts: the average of the first 3 s.
      double reference = 0;
      Parts referenceParts;
      int averaged = 0;
      Parts lastParts;
      double lastSample = 0;
      Movement move;
      for (;;) {
        Capture(b, z, screen);
        const std::uint64_t now = w.Now();
        const Sample s{now - start, double(Form1->SommeDeControleInterieure(b))};
        // As the program's watch: the capture less its outermost ring.
        const PixelView interior{b.Bits() + b.Width() + 1, b.Width() - 2, b.Height() - 2, b.Width()};
        bool undecided = false;
        for (std::size_t k = 0; k < rules.size(); ++k) {
          if (!hookAt[k] && rules[k]->Sample(interior, s.T)) hookAt[k] = now;
          undecided = undecided || !hookAt[k];
        }
        const auto bite = bench.BiteAt();
        if (program != nullptr && program->Share() > 0) {
          const double share = program->Share();
          if (bite && now >= *bite) {
            move.BiteShare = std::max(move.BiteShare, share);
          } else if (program->Settled()) {
            move.IdleShare = std::max(move.IdleShare, share);
            move.Threshold = program->Threshold();
          }
        }
        if (s.T < kAveragingMs || averaged == 0) {
          // Frames last several passes: the parts change only with the checksum.
          if (averaged == 0 || s.S != lastSample) lastParts = PartsOf(b);
          lastSample = s.S;
          const Parts& p = lastParts;
          reference = (reference * averaged + s.S) / (averaged + 1);
          for (int i = 0; i < 3; ++i) {
            referenceParts.Channel[i] =
                (referenceParts.Channel[i] * averaged + p.Channel[i]) / (averaged + 1);
            referenceParts.Rows[i] = (referenceParts.Rows[i] * averaged + p.Rows[i]) / (averaged + 1);
          }
          ++averaged;
        }
        const double departure = reference > 0 ? std::abs(s.S - reference) / reference : 0;
        if (bite && now >= *bite) {
          move.BitePeak = std::max(move.BitePeak, departure);
        } else if (departure > move.IdlePeak) {
          const Parts p = PartsOf(b);
          move.IdlePeak = departure;
          move.IdlePeakAtMs = std::int64_t(s.T);
          for (int i = 0; i < 3; ++i) {
            move.Channel[i] = (p.Channel[i] - referenceParts.Channel[i]) / reference;
            move.Rows[i] = (p.Rows[i] - referenceParts.Rows[i]) / reference;
          }
        }
        // Watched until every rule has hooked, and the bite over, so that
        // the bite's own departure is known.
        const bool over = bite && now >= *bite + std::uint64_t(biteWindow);
        const bool bitten = bite && now >= *bite + 500;
        if ((!undecided && bitten) || over || now - start >= CONST_TEMPSMAXAATTENDREBOUCHON) break;
      }
      desktop::ReleaseDC(0, screen);
      replay.Moves.push_back(move);
    }
    // The pond ends the cast on its own; the next cast starts afresh.
    const auto bite = bench.BiteAt();
    for (std::size_t k = 0; k < figures.size(); ++k) {
      Count(Judge(hookAt[k], bite, biteWindow), figures[k].Caught, figures[k].Early, figures[k].Missed);
    }
  }
  return replay;
}

namespace {

std::string Fixed(double v, int digits = 4) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(digits);
  out << v;
  return out.str();
}

std::string MovesJson(const std::vector<Movement>& moves, bool parts) {
  std::ostringstream out;
  out << "[";
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Movement& m = moves[i];
    out << (i ? "," : "") << "{\"idle\":" << Fixed(m.IdlePeak) << ",\"bite\":" << Fixed(m.BitePeak)
        << ",\"idleAtMs\":" << m.IdlePeakAtMs;
    if (parts) {
      out << ",\"idleShare\":" << Fixed(m.IdleShare) << ",\"biteShare\":" << Fixed(m.BiteShare)
          << ",\"threshold\":" << Fixed(m.Threshold);
      out << ",\"channels\":[" << Fixed(m.Channel[0]) << "," << Fixed(m.Channel[1]) << ","
          << Fixed(m.Channel[2]) << "],\"rows\":[" << Fixed(m.Rows[0]) << "," << Fixed(m.Rows[1]) << ","
          << Fixed(m.Rows[2]) << "]";
    }
    out << "}";
  }
  out << "]";
  return out.str();
}

}  // namespace

std::string ToJson(const CellResult& r) {
  static const char* const kOutcomes[] = {"none", "caught", "early", "missed"};
  std::ostringstream out;
  out << "\"casts\":" << r.Casts << ",\"found\":" << r.Found << ",\"caught\":" << r.Caught
      << ",\"early\":" << r.Early << ",\"missed\":" << r.Missed
      << ",\"clicksOffBobber\":" << r.ClicksOffBobber << ",\"redelimited\":" << r.Redelimited
      << ",\"tooSmall\":" << r.TooSmall << ",\"hooked\":" << r.Hooked
      << ",\"clicksOffFloat\":" << r.ClicksOffFloat << ",\"outcomes\":[";
  std::vector<Movement> moves;
  std::ostringstream toWatch;
  const char* comma = "";
  for (std::size_t i = 0; i < r.Records.size(); ++i) {
    out << (i ? "," : "") << "\"" << kOutcomes[int(r.Records[i].Result)] << "\"";
    if (r.Records[i].Result != Outcome::NotFound) moves.push_back(r.Records[i].Move);
    if (r.Records[i].ToWatchMs >= 0) toWatch << std::exchange(comma, ",") << r.Records[i].ToWatchMs;
  }
  out << "],\"toWatchMs\":[" << toWatch.str() << "],\"moves\":" << MovesJson(moves, false);
  return out.str();
}

std::string ToJson(const Replay& replay) {
  std::ostringstream out;
  out << "\"rules\":[";
  for (std::size_t i = 0; i < replay.Rules.size(); ++i) {
    const RuleFigures& f = replay.Rules[i];
    out << (i ? "," : "") << "{\"name\":\"" << f.Name << "\",\"found\":" << f.Found
        << ",\"caught\":" << f.Caught << ",\"early\":" << f.Early << ",\"missed\":" << f.Missed
        << ",\"tooSmall\":" << f.TooSmall << "}";
  }
  out << "],\"redelimited\":" << replay.Redelimited << ",\"replayMoves\":" << MovesJson(replay.Moves, true);
  return out.str();
}

}  // namespace matrix
