// One fishing cycle: cast, search, watch, hook; then the waiting messages.
#include "common/ltrace_unit.h"
#include "desktop/platform.h"
#include "tolvank_unit.h"

using namespace desktop;

void TForm1::LancerCycle() {
  if (BotActif) {
    CycleFini = false;
    DeterminePositionFenetreWow();
    Form1->Repaint();
    // Without the game there is nobody to send input to: the status line
    // keeps "pas de fenetre Wow Détectée" and the cycle only closes.
    if (WowHandle != 0) {
      Statut("Lancer de la ligne : touche y");
      if (LanceLaLigne()) {
        Statut("Recherche bouchon zone centrale");
        if (ChercheLeBouchon()) {
          Statut("Analyse du mouvement du bouchon");
          AttendQueCaMorde();
          Statut("Mouvement détecté, shift-clic droit sur le bouchon");
          FerreLePoisson();
        }
      }
    }
  }
  Application->HandleMessage();
  CycleFini = true;
}

bool TForm1::JeuAuPremierPlan() {
  if (GetForegroundWindow() == WowHandle) return true;
  Statut(kStatutPasAuPremierPlan);
  M->Mess(kTracePasAuPremierPlan);
  return false;
}

bool TForm1::LanceLaLigne() {
  M->Mess("lancelaligne");
  SetForegroundWindow(WowHandle);
  Sleep(200);
  // The key goes to whichever window is in front: only the game may get it.
  if (!JeuAuPremierPlan()) return false;
  SendKey('y');
  M->Mess("on attend que la bouchon soit lancé");
  Sleep(1500);
  return true;
}

bool TForm1::FerreLePoisson() {
  SetForegroundWindow(WowHandle);
  if (!JeuAuPremierPlan()) return false;
  for (int i = 0; i < 3; ++i) keybd_event(kVkShift, 0, 0, 0);
  Sleep(20);
  const std::int64_t L = ZoneBouchon.Left, T = ZoneBouchon.Top;
  const auto X = static_cast<std::int32_t>(L + (std::int64_t{ZoneBouchon.Right} - L) / 2);
  const auto Y = static_cast<std::int32_t>(T + (std::int64_t{ZoneBouchon.Bottom} - T) / 2);
  MouseClick(X, Y, false);
  Sleep(20);
  Sleep(20);
  for (int i = 0; i < 3; ++i) keybd_event(kVkShift, 0, kKeyEventKeyUp, 0);
  Sleep(40);
  return true;
}
