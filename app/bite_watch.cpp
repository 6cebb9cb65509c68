// Watching the bobber's pixels for the bite.
#include <cstdlib>
#include <string>

#include "common/ltrace_unit.h"
#include "common/lutils_unit.h"
#include "desktop/platform.h"
#include "tolvank_unit.h"

using namespace desktop;

std::int32_t MoyenneReference(std::int32_t count, std::int32_t reference, std::int32_t sample) {
  return static_cast<std::int32_t>((std::int64_t{count} * reference + sample) / (std::int64_t{count} + 1));
}

bool MouvementDetecte(std::int32_t sample, std::int32_t reference) {
  const auto ecart = static_cast<double>(std::llabs(std::int64_t{sample} - reference));
  return ecart > reference * 0.05;
}

void TForm1::AttendQueCaMorde() {
  M->Mess("AttendQueCaMorde");
  const std::int64_t largeur = std::int64_t{ZoneBouchon.Right} - ZoneBouchon.Left;
  const std::int64_t hauteur = std::int64_t{ZoneBouchon.Bottom} - ZoneBouchon.Top;
  // A capture lower than 10 pixels could never show a bite either.
  if (largeur < 10 || hauteur < 10) return;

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
  // its going would look like a bite. The reference and every sample leave it out.
  std::int32_t SDCReference = SommeDeControleInterieure(B);
  std::int32_t SDCCountParticipations = 1;

  const std::uint64_t LeTemps = GetTickCount64();
  while (CaBougePas && GetTickCount64() - LeTemps < CONST_TEMPSMAXAATTENDREBOUCHON) {
    capture();
    DrawBitmap(120, 240, B);
    const std::int32_t SDC = SommeDeControleInterieure(B);
    Label7->SetCaption(std::to_string(SDC));
    Label7->Repaint();
    Label13->SetCaption(std::to_string(SDCReference));
    if (GetTickCount64() - LeTemps < 3000) {
      SDCReference = MoyenneReference(SDCCountParticipations, SDCReference, SDC);
      ++SDCCountParticipations;
    }
    if (MouvementDetecte(SDC, SDCReference)) CaBougePas = false;
  }
  ReleaseDC(0, ScreenDC);
}
