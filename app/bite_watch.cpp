// Watching the bobber's pixels for the bite.
#include "app/bite_watch.h"

#include <string>

#include "common/ltrace_unit.h"
#include "common/lutils_unit.h"
#include "desktop/platform.h"
#include "tolvank_unit.h"

using namespace desktop;

// Folds one sample into a running mean without keeping the earlier ones. With count 3, reference
// 100 and sample 140, (3 * 100 + 140) / 4 gives 110. The product is taken in 64 bits so it cannot
// overflow, and each step drops the fraction: 1, 10 and 11 give 10.
std::int32_t MoyenneReference(std::int32_t count, std::int32_t reference, std::int32_t sample) {
  return static_cast<std::int32_t>((std::int64_t{count} * reference + sample) / (std::int64_t{count} + 1));
}

void TMoyenneDesSommes::Ajoute(std::int32_t somme, std::uint64_t ecoule) {
  if (ecoule >= CONST_DUREEMOYENNE) return;
  // Must run before the increment: the count still has to be the number of sums already in
  // reference_, which starts at 1 for the constructor's.
  reference_ = MoyenneReference(participations_, reference_, somme);
  ++participations_;
}

TGuet::TGuet(TForm1& form) : form_(form), SDCReference(0) {
  const TRect& zone = form_.ZoneBouchon;
  B.SetWidth(static_cast<int>(std::int64_t{zone.Right} - zone.Left));
  B.SetHeight(static_cast<int>(std::int64_t{zone.Bottom} - zone.Top));
  ScreenDC = GetDC(0);
  form_.Label11->SetCaption("w = " + std::to_string(B.Width()) + " h = " + std::to_string(B.Height()));
  // Captured before the frame is drawn, so that copying B back to the screen changes only its
  // edge.
  Capture();
  DrawRectangle(0, 0, B.Width() - 1, B.Height() - 1, clRed, B);
  BitBlt(ScreenDC, zone.Left, zone.Top, B.Width(), B.Height(), B.DC(), 0, 0, kSrcCopy);
  SDCReference = TMoyenneDesSommes(form_.SommeDeControleInterieure(B));
  // The clock starts after the set-up, whose own time is therefore not counted.
  LeTemps = GetTickCount64();
  regle_.Sample(Interieur(), 0);
  if (form_.SuiviDuGuet) form_.SuiviDuGuet(*this);
}

TGuet::~TGuet() { ReleaseDC(0, ScreenDC); }

std::uint64_t TGuet::Ecoule() const { return GetTickCount64() - LeTemps; }

void TGuet::Capture() {
  BitBlt(B.DC(), 0, 0, B.Width(), B.Height(), ScreenDC, form_.ZoneBouchon.Left, form_.ZoneBouchon.Top,
         kSrcCopy);
}

// The game paints over the red frame within a frame: were its ring counted,
// its going would look like a bite. The rule and the checksums see the
// capture less its outermost rows and columns.
PixelView TGuet::Interieur() const { return InterieurDe(B); }

bool TGuet::Passe() {
  Capture();
  form_.DrawBitmap(120, 240, B);
  const std::int32_t SDC = form_.SommeDeControleInterieure(B);
  form_.Label7->SetCaption(std::to_string(SDC));
  form_.Label7->Repaint();
  form_.Label13->SetCaption(std::to_string(SDCReference.Reference()));
  ecouleALaPasse_ = Ecoule();
  ++passes_;
  // Comes after Label13 is set, so the average shown is one pass behind. The rule below gets this
  // same elapsed time.
  SDCReference.Ajoute(SDC, ecouleALaPasse_);
  return regle_.Sample(Interieur(), ecouleALaPasse_);
}

void TForm1::AttendQueCaMorde() {
  M->Mess("AttendQueCaMorde");
  if (!ZoneBouchonSurveillable()) return;
  TGuet guet(*this);
  bool CaBougePas = true;
  // The time is checked between passes, so one begun just before the limit still completes.
  while (CaBougePas && guet.Ecoule() < CONST_TEMPSMAXAATTENDREBOUCHON) {
    CaBougePas = !guet.Passe();
    if (SuiviDuGuet) SuiviDuGuet(guet);
  }
}
