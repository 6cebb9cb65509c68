#include "bench/matrix/matrix_cell.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "app/bite_rule.h"
#include "app/bite_watch.h"
#include "app/tolvank_project.h"
#include "app/tolvank_unit.h"
#include "app/watch_record.h"
#include "bench/matrix/checksum_rules.h"
#include "common/ltrace_unit.h"
#include "desktop/forms.h"
#include "desktop/platform.h"
#include "desktop/sim/world.h"
#include "pond/sim/sim_pond.h"

namespace matrix {
namespace {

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
    // TOLVANK_RECORD_WATCHES records each watch here as the program does.
    RecordWatchesFromEnvironment(*Form1);
    Form1->SuiviDuGuet = [this, record = Form1->SuiviDuGuet](const TGuet& guet) {
      if (record) record(guet);
      Follow(guet.Regle());
    };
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

  // The program's rule's measure over this cast's watch.
  const RuleMeasure& Measure() const { return measure_; }

  // After each pass of the program's watch: what its rule measured, and its
  // bar as it stood before the bite.
  void Follow(const BiteRule& rule) {
    if (biteAt_ && sim::World::Get().Now() >= *biteAt_) {
      measure_.BiteShare = std::max(measure_.BiteShare, rule.Share());
    } else if (rule.Settled()) {
      measure_.IdleShare = std::max(measure_.IdleShare, rule.Share());
      measure_.Threshold = rule.Threshold();
    }
  }

  // Before each cast: the logs stay short.
  void NextCast(int cast) {
    sim::World::Get().ClearLog();
    if (cast % 10 == 9) Trace_Form->Trace_Memo->Clear();
    biteAt_.reset();
    clickOnFloat_ = false;
    bites_ = pond_->Stats().bites;
    measure_ = {};
  }

 private:
  std::shared_ptr<pond::HostedPond> pond_;
  std::optional<std::uint64_t> biteAt_;
  TRect float_{};
  bool clickOnFloat_ = false;
  int bites_ = 0;
  RuleMeasure measure_;
  std::unique_ptr<TDemarrage> demarrage_;
};

// ---------------------------------------------------------------- rules

struct NamedRule {
  const char* Name;
  std::function<std::unique_ptr<BiteJudge>()> Make;
};

// Besides the program's own rule, which its watch asks: the former one, then other candidates.
const char* const kProgram = "program";
const char* const kFormer = "checksum 5 %";
const NamedRule kRules[] = {
    {kFormer, [] { return std::make_unique<AverageRule>(0.05); }},
    {"trailing+swing", [] { return std::make_unique<TrailingRule>(true, CONST_DUREEMOYENNE); }},
    {"250 ms, 10 %", [] { return std::make_unique<TrailingRule>(false, 250, 0.10); }},
    {"checksum 15 %", [] { return std::make_unique<AverageRule>(0.15); }},
};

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
  const std::uint64_t lands = *hookAt + CONST_DECISIONAUBOUTON;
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
      record.Move = bench.Measure();
    }
    r.Records.push_back(record);
  }
  return r;
}

Replay ReplayRules(const CellOptions& options) {
  Bench bench(options);
  Replay replay;
  std::vector<RuleFigures>& figures = replay.Rules;
  figures.push_back({kProgram});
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
    std::vector<std::optional<std::uint64_t>> hookAt(figures.size());
    if (!ZoneSurveillable(std::int64_t{z.Right} - z.Left, std::int64_t{z.Bottom} - z.Top)) {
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
      const auto* former = dynamic_cast<const AverageRule*>(rules.front().get());
      sim::World& w = sim::World::Get();
      // The program's own watch; the other rules see what its rule sees, when it sees it.
      TGuet guet(*Form1);
      for (auto& rule : rules) rule->Sample(guet.Interieur(), 0);
      Movement move;
      while (guet.Ecoule() < CONST_TEMPSMAXAATTENDREBOUCHON) {
        const bool programHooks = guet.Passe();
        const std::uint64_t now = w.Now();
        // The program's measure up to its hook, as its own cycle has it.
        if (!hookAt[0]) bench.Follow(guet.Regle());
        if (programHooks && !hookAt[0]) hookAt[0] = now;
        bool undecided = !hookAt[0];
        // Every rule sees every pass, so that the former one's departure is known to the end.
        for (std::size_t k = 0; k < rules.size(); ++k) {
          const bool hooks = rules[k]->Sample(guet.Interieur(), guet.EcouleALaPasse());
          if (hooks && !hookAt[k + 1]) hookAt[k + 1] = now;
          undecided = undecided || !hookAt[k + 1];
        }
        const auto bite = bench.BiteAt();
        const double departure = former != nullptr ? former->Departure() : 0;
        if (bite && now >= *bite) {
          move.BitePeak = std::max(move.BitePeak, departure);
        } else if (departure > move.IdlePeak) {
          move.IdlePeak = departure;
          move.IdlePeakAtMs = std::int64_t(guet.EcouleALaPasse());
        }
        // Watched until every rule has hooked, and the bite over, so that
        // the bite's own departure is known.
        const bool over = bite && now >= *bite + std::uint64_t(biteWindow);
        const bool bitten = bite && now >= *bite + 500;
        if ((!undecided && bitten) || over) break;
      }
      move.Rule = bench.Measure();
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

std::string MeasureJson(const RuleMeasure& m) {
  return "\"idleShare\":" + Fixed(m.IdleShare) + ",\"biteShare\":" + Fixed(m.BiteShare) +
         ",\"threshold\":" + Fixed(m.Threshold);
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
  std::string moves;
  std::ostringstream toWatch;
  const char* comma = "";
  for (std::size_t i = 0; i < r.Records.size(); ++i) {
    out << (i ? "," : "") << "\"" << kOutcomes[int(r.Records[i].Result)] << "\"";
    if (r.Records[i].Result != Outcome::NotFound) {
      moves += (moves.empty() ? "{" : ",{") + MeasureJson(r.Records[i].Move) + "}";
    }
    if (r.Records[i].ToWatchMs >= 0) toWatch << std::exchange(comma, ",") << r.Records[i].ToWatchMs;
  }
  out << "],\"toWatchMs\":[" << toWatch.str() << "],\"moves\":[" << moves << "]";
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
  out << "],\"redelimited\":" << replay.Redelimited << ",\"replayMoves\":[";
  for (std::size_t i = 0; i < replay.Moves.size(); ++i) {
    const Movement& m = replay.Moves[i];
    out << (i ? "," : "") << "{\"idle\":" << Fixed(m.IdlePeak) << ",\"bite\":" << Fixed(m.BitePeak)
        << ",\"idleAtMs\":" << m.IdlePeakAtMs << "," << MeasureJson(m.Rule) << "}";
  }
  out << "]";
  return out.str();
}

}  // namespace matrix
