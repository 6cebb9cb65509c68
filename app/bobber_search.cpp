// Finding the bobber by the cursor the game shows over it, and delimiting it.
#include <algorithm>
#include <optional>
#include <string>

#include "common/ltrace_unit.h"
#include "desktop/platform.h"
#include "tolvank_unit.h"
#include "zone_bouchon.h"

using namespace desktop;

namespace {

// How far from the middle of a zone too small to watch the float is looked
// for again: a float that bobs or drifts by up to 6 px either way moves up to
// 12 px between two looks.
constexpr int kEcartRecherche = 12;

}  // namespace

bool TForm1::ChercheLeBouchon() {
  M->Mess("cherche le bouchon");
  SetForegroundWindow(WowHandle);
  Sleep(40);

  // 64-bit so that a zone at the end of the integer range cannot overflow the sweep.
  std::int64_t I = ZoneCentrale.Left;
  std::int64_t J = ZoneCentrale.Top;
  const TPoint repos = PointDeRepos();
  SetCursorPos(repos.X, repos.Y);
  Sleep(500);

  const std::int32_t ClassicSommeControle = CaptureCurseur();
  DrawBitmap(40, 88, *CursorBmp);
  Label4->SetCaption(std::to_string(ClassicSommeControle));

  const std::int64_t StepI =
      std::max<std::int64_t>(1, (std::int64_t{ZoneCentrale.Right} - ZoneCentrale.Left) / 12);
  const std::int64_t StepJ =
      std::max<std::int64_t>(1, (std::int64_t{ZoneCentrale.Bottom} - ZoneCentrale.Top) / 12);
  M->Mess("zone centrale left et right top bottom ", ZoneCentrale.Left, ZoneCentrale.Right, ZoneCentrale.Top,
          ZoneCentrale.Bottom);

  bool Trouve = false;
  M->Mess("classicSommeDeControle", ClassicSommeControle);
  std::int32_t BouchonSommeControle = 0;
  while (!Trouve && I < ZoneCentrale.Right) {
    J = ZoneCentrale.Top;
    while (!Trouve && J < ZoneCentrale.Bottom) {
      SetCursorPos(static_cast<int>(I), static_cast<int>(J));
      Sleep(20);
      const std::int32_t somme = CaptureCurseur();
      DrawBitmap(40, 88, *CursorBmp);
      Label4->SetCaption(std::to_string(somme));
      if (somme != ClassicSommeControle) {
        PositionBouchon = {static_cast<std::int32_t>(I), static_cast<std::int32_t>(J)};
        Trouve = true;
        M->Mess("trouvé !! ");
        BouchonSommeControle = somme;
      }
      J += StepJ;
    }
    I += StepI;
  }

  if (!Trouve) {
    Statut("Bouchon non trouvé, réinitialisation du cycle");
    Sleep(50);
    return false;
  }

  M->Mess("localisation précise");
  Statut("Délimitation de la zone bouchon");
  SetCursorPos(PositionBouchon.X, PositionBouchon.Y);
  Sleep(30);
  std::int32_t CursDC = CaptureCurseur();
  Label4->SetCaption(std::to_string(CursDC));

  // Each walk moves one edge a pixel at a time until the cursor changes, on
  // the row or column through `axe`. It never leaves the game window: a
  // cursor that does not change back (or a window that went away) stops it at
  // the window's last pixel.
  TPoint axe = PositionBouchon;
  const auto walk = [&](std::int32_t& edge, std::int32_t start, int step, std::int64_t lowest,
                        std::int64_t highest, bool horizontal, const char* literal) {
    edge = start;
    bool NouvelAxeDeRecherche = true;
    for (;;) {
      const std::int64_t next = std::int64_t{edge} + step;
      if (next < lowest || next > highest) break;
      edge = static_cast<std::int32_t>(next);
      if (horizontal) {
        SetCursorPos(edge, axe.Y);
      } else {
        SetCursorPos(axe.X, edge);
      }
      if (NouvelAxeDeRecherche) Sleep(40);
      NouvelAxeDeRecherche = false;
      Sleep(30);
      CursDC = CaptureCurseur();
      if (CursDC != BouchonSommeControle) {
        edge -= step;
        break;
      }
    }
    M->Mess(literal, edge);
  };
  const std::int64_t gauche = ZoneRecherche.Left, droite = std::int64_t{ZoneRecherche.Right} - 1;
  const std::int64_t haut = ZoneRecherche.Top, bas = std::int64_t{ZoneRecherche.Bottom} - 1;
  const auto horizontales = [&] {
    walk(ZoneBouchon.Left, axe.X, -1, gauche, droite, true, "zone gauche ");
    walk(ZoneBouchon.Right, axe.X, +1, gauche, droite, true, "zone droite ");
  };
  const auto verticales = [&] {
    walk(ZoneBouchon.Top, axe.Y, -1, haut, bas, false, "zone haute ");
    walk(ZoneBouchon.Bottom, axe.Y, +1, haut, bas, false, "zone basse ");
  };
  horizontales();
  verticales();

  // A float that bobs or drifts while the walks go out may leave their line:
  // the grid point lies near its top edge, within a grid step, and a walk then
  // stops after a pixel or two. A zone too small to watch is delimited again
  // from its middle, the float looked for around it first if it has moved
  // off, and the other axis walked from the middle of the first.
  // Where the bobber's cursor shows now: at `depuis`, or nearest it below,
  // above, right or left, up to kEcartRecherche pixels away.
  const auto retrouve = [&](TPoint depuis) -> std::optional<TPoint> {
    for (std::int64_t ecart = 0; ecart <= kEcartRecherche; ++ecart) {
      const std::int64_t autour[][2] = {{depuis.X, depuis.Y + ecart},
                                        {depuis.X, depuis.Y - ecart},
                                        {depuis.X + ecart, depuis.Y},
                                        {depuis.X - ecart, depuis.Y}};
      for (const auto& [x, y] : autour) {
        if (x < gauche || x > droite || y < haut || y > bas) continue;
        SetCursorPos(static_cast<int>(x), static_cast<int>(y));
        Sleep(30);
        CursDC = CaptureCurseur();
        if (CursDC == BouchonSommeControle)
          return TPoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        if (ecart == 0) break;
      }
    }
    return std::nullopt;
  };
  for (int essai = 0; essai < CONST_NOUVELLESDELIMITATIONS && !ZoneBouchonSurveillable(); ++essai) {
    M->Mess(kTraceNouvelleDelimitation);
    const std::optional<TPoint> depart = retrouve(MilieuZone(ZoneBouchon));
    if (!depart) continue;
    axe = *depart;
    verticales();
    axe.Y = MilieuZone(ZoneBouchon).Y;
    horizontales();
  }

  SetCursorPos(repos.X, repos.Y);
  return true;
}
