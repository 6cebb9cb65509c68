// Where the game window is, and the zones derived from it.
#include <string>

#include "desktop/platform.h"
#include "tolvank_unit.h"

using namespace desktop;

void TForm1::DeterminePositionFenetreWow() {
  WowHandle = FindWindowA(nullptr, "World of Warcraft");
  if (WowHandle != 0) {
    GetWindowRect(WowHandle, ZoneRecherche);
  } else {
    // ZoneRecherche keeps its previous value here and the zones below are still derived from it;
    // JeuPret tests WowHandle before a cycle goes on.
    Remarques_Label->SetCaption("pas de fenetre Wow Détectée");
  }
  Remarques_Label->Repaint();

  const std::int64_t L = ZoneRecherche.Left, T = ZoneRecherche.Top;
  const std::int64_t W = std::int64_t{ZoneRecherche.Right} - L;
  const std::int64_t H = std::int64_t{ZoneRecherche.Bottom} - T;
  // The middle half across and the second fifth down: a window from (100, 50) to (1100, 1050)
  // gives (350, 250) to (850, 450).
  ZoneCentrale.Left = static_cast<std::int32_t>(L + W / 4);
  ZoneCentrale.Top = static_cast<std::int32_t>(T + H / 5);
  ZoneCentrale.Right = static_cast<std::int32_t>(L + (3 * W) / 4);
  ZoneCentrale.Bottom = static_cast<std::int32_t>(T + (2 * H) / 5);

  Label5->SetCaption(Paire(ZoneRecherche.Left, ZoneRecherche.Top));
  Label6->SetCaption(Paire(ZoneRecherche.Right, ZoneRecherche.Bottom));
}

// Halfway across and 200 px above the bottom edge. In a window 1000 px high that is 800 px down,
// well below the central zone, which ends at 400.
TPoint TForm1::PointDeRepos() const {
  const std::int64_t L = ZoneRecherche.Left;
  return {static_cast<std::int32_t>(L + (std::int64_t{ZoneRecherche.Right} - L) / 2),
          static_cast<std::int32_t>(std::int64_t{ZoneRecherche.Bottom} - 200)};
}

std::string Paire(std::int32_t X, std::int32_t Y) { return std::to_string(X) + " , " + std::to_string(Y); }
