// Watching the bobber's pixels for the bite.
#include <string>

#include "common/ltrace_unit.h"
#include "common/lutils_unit.h"
#include "desktop/platform.h"
#include "tolvank_unit.h"

using namespace desktop;

void TForm1::AttendQueCaMorde() {
  M->Mess("AttendQueCaMorde");
  const std::int64_t largeur = std::int64_t{ZoneBouchon.Right} - ZoneBouchon.Left;
  const std::int64_t hauteur = std::int64_t{ZoneBouchon.Bottom} - ZoneBouchon.Top;
  if (!ZoneBouchonSurveillable()) return;

  TBitmap B;
  B.SetWidth(static_cast<int>(largeur));
  B.SetHeight(static_cast<int>(hauteur));
  const Handle ScreenDC = GetDC(0);
  bool CaBougePas = true;
  Label11->SetCaption("w = " + std::to_string(B.Width()) + " h = " + std::to_string(B.Height()));

  const auto capture = [&] {
    BitBlt(B.DC(), 0, 0, B.Width(), B.Height(), ScreenDC, ZoneBouchon.Left, ZoneBouchon.Top, kSrcCopy);
  };
  capture();
  DrawRectangle(0, 0, B.Width() - 1, B.Height() - 1, clRed, B);
  BitBlt(ScreenDC, ZoneBouchon.Left, ZoneBouchon.Top, B.Width(), B.Height(), B.DC(), 0, 0, kSrcCopy);
  // The game paints over the red frame within a frame: were its ring counted,
  // its going would look like a bite. The rule and the checksums see the
  // capture less its outermost rows and columns.
  const PixelView interieur{B.Bits() != nullptr ? B.Bits() + B.Width() + 1 : nullptr, B.Width() - 2,
                            B.Height() - 2, B.Width()};
  BiteRule regle;
  // The checksums the labels show: the sample's, and their average over the first 3 s.
  std::int32_t SDCReference = SommeDeControleInterieure(B);
  std::int32_t SDCCountParticipations = 1;

  const std::uint64_t LeTemps = GetTickCount64();
  regle.Sample(interieur, 0);
  while (CaBougePas && GetTickCount64() - LeTemps < CONST_TEMPSMAXAATTENDREBOUCHON) {
    capture();
    DrawBitmap(120, 240, B);
    const std::int32_t SDC = SommeDeControleInterieure(B);
    Label7->SetCaption(std::to_string(SDC));
    Label7->Repaint();
    Label13->SetCaption(std::to_string(SDCReference));
    const std::uint64_t ecoule = GetTickCount64() - LeTemps;
    if (ecoule < 3000) {
      SDCReference = MoyenneReference(SDCCountParticipations, SDCReference, SDC);
      ++SDCCountParticipations;
    }
    if (regle.Sample(interieur, ecoule)) CaBougePas = false;
  }
  ReleaseDC(0, ScreenDC);
}
