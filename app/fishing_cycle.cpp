// One fishing cycle: cast, search, watch, hook; then the waiting messages.
#include <utility>

#include "common/ltrace_unit.h"
#include "desktop/platform.h"
#include "tolvank_unit.h"
#include "zone_bouchon.h"

using namespace desktop;

void TForm1::LancerCycle() {
  if (BotActif) {
    CycleFini = false;
    DeterminePositionFenetreWow();
    // Without the game in front there is nobody to send input to: the cycle
    // only closes, and the tick after it looks again.
    if (JeuPret()) {
      Form1->Repaint();
      Statut("Lancer de la ligne : touche y");
      if (LanceLaLigne()) {
        Statut("Recherche bouchon zone centrale");
        if (ChercheLeBouchon()) {
          Statut("Analyse du mouvement du bouchon");
          AttendQueCaMorde();
          // A zone too small to watch tells nothing of the bite: hooking it
          // would strike before the fish bites and lose the cast for sure.
          if (ZoneBouchonSurveillable()) {
            Statut("Mouvement détecté, shift-clic droit sur le bouchon");
            FerreLePoisson();
          } else {
            Statut(kStatutZoneTropPetite);
            M->Mess(kTraceZoneTropPetite);
          }
        }
      }
    }
  }
  Application->HandleMessage();
  CycleFini = true;
}

bool TForm1::ZoneBouchonSurveillable() const {
  return ZoneSurveillable(std::int64_t{ZoneBouchon.Right} - ZoneBouchon.Left,
                          std::int64_t{ZoneBouchon.Bottom} - ZoneBouchon.Top);
}

bool TForm1::JeuPret() {
  if (WowHandle == 0) {
    Attendre(TAttente::JeuAbsent);
    return false;
  }
  if (GetForegroundWindow() != WowHandle) {
    if (DerniereDemandePremierPlan &&
        GetTickCount64() - *DerniereDemandePremierPlan < CONST_DELAIDEMANDEPREMIERPLAN) {
      Attendre(TAttente::JeuDerriere);
      return false;
    }
    DemandePremierPlan();
    // Not in front yet: whether the request was refused or is still under
    // way, the next tick tells.
    if (GetForegroundWindow() != WowHandle) return false;
    PremierPlanDejaDemande = true;
  }
  Attente = TAttente::Aucune;
  return true;
}

void TForm1::Attendre(TAttente etat) {
  if (etat == Attente) return;
  Attente = etat;
  // Once per change, not at every tick: the window would flicker. While the
  // cycle only closes, the message loop paints the labels that change.
  Form1->Repaint();
  // The lookup has already said that the game is absent.
  if (etat == TAttente::JeuDerriere) {
    Statut(kStatutPasAuPremierPlan);
    M->Mess(kTracePasAuPremierPlan);
  }
}

void TForm1::DemandePremierPlan() {
  SetForegroundWindow(WowHandle);
  DerniereDemandePremierPlan = GetTickCount64();
}

bool TForm1::JeuAuPremierPlan() {
  if (GetForegroundWindow() == WowHandle) return true;
  Statut(kStatutPasAuPremierPlan);
  M->Mess(kTracePasAuPremierPlan);
  Attente = TAttente::JeuDerriere;
  return false;
}

bool TForm1::LanceLaLigne() {
  M->Mess("lancelaligne");
  if (!std::exchange(PremierPlanDejaDemande, false)) DemandePremierPlan();
  Sleep(200);
  // The key goes to whichever window is in front: only the game may get it.
  if (!JeuAuPremierPlan()) return false;
  SendKey('y');
  M->Mess("on attend que la bouchon soit lancé");
  Sleep(1500);
  return true;
}

bool TForm1::FerreLePoisson() {
  DemandePremierPlan();
  if (!JeuAuPremierPlan()) return false;
  for (int i = 0; i < 3; ++i) keybd_event(kVkShift, 0, 0, 0);
  Sleep(CONST_SHIFTAVANTPOINTEUR);
  const TPoint milieu = MilieuZone(ZoneBouchon);
  MouseClick(milieu.X, milieu.Y, false);
  Sleep(20);
  Sleep(20);
  for (int i = 0; i < 3; ++i) keybd_event(kVkShift, 0, kKeyEventKeyUp, 0);
  Sleep(40);
  return true;
}
