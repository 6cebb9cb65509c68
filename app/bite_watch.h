// The bite watch, a pass at a time. AttendQueCaMorde runs its passes until
// the rule sees a bite or the time runs out; the catch-rate matrix's replay
// runs the same passes and shows their captures to other rules as well.
#pragma once

#include <cstdint>

#include "app/bite_rule.h"
#include "desktop/forms.h"
#include "desktop/types.h"

class TForm1;

// The watch's display shows the checksums' average over its first 3 s (Label13).
inline constexpr std::uint64_t CONST_DUREEMOYENNE = 3000;

// One step of that averaging: the new reference after `count` samples have
// made `reference` and `sample` comes in.
std::int32_t MoyenneReference(std::int32_t count, std::int32_t reference, std::int32_t sample);

// The average of a watch's checksums over its first CONST_DUREEMOYENNE ms,
// from its first checksum on.
class TMoyenneDesSommes {
 public:
  explicit TMoyenneDesSommes(std::int32_t premiere) : reference_(premiere) {}
  // A checksum `ecoule` ms into the watch: counted while the averaging lasts.
  void Ajoute(std::int32_t somme, std::uint64_t ecoule);
  std::int32_t Reference() const { return reference_; }

 private:
  std::int32_t reference_;
  std::int32_t participations_ = 1;
};

// One watch of the bobber zone.
class TGuet {
 public:
  // Sets up the watch of the form's ZoneBouchon, which must be big enough to
  // watch: the capture sized (Label11 says how), the zone framed in red on
  // the screen, the rule's first capture.
  explicit TGuet(TForm1& form);
  ~TGuet();
  TGuet(const TGuet&) = delete;
  TGuet& operator=(const TGuet&) = delete;

  // Milliseconds since the watch began, now.
  std::uint64_t Ecoule() const;
  // One pass: captures the zone, shows the capture and its checksums, and
  // asks the rule. True: a bite.
  bool Passe();

  // What the rule saw last (the capture less its outermost ring), and when:
  // milliseconds into the watch.
  PixelView Interieur() const;
  std::uint64_t EcouleALaPasse() const { return ecouleALaPasse_; }
  // Passes run so far: 0 at the rule's first capture.
  std::uint64_t Passes() const { return passes_; }
  const BiteRule& Regle() const { return regle_; }

 private:
  void Capture();

  TForm1& form_;
  TBitmap B;
  Handle ScreenDC = 0;
  BiteRule regle_;
  // The checksums the display shows: the sample's, and their average.
  TMoyenneDesSommes SDCReference;
  std::uint64_t LeTemps = 0;
  std::uint64_t ecouleALaPasse_ = 0;
  std::uint64_t passes_ = 0;
};
