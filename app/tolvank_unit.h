// The main window: its state, its timer tick and the steps of the fishing cycle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/bite_rule.h"
#include "desktop/forms.h"
#include "desktop/types.h"

class TGuet;

// The cursor query's record, as the system's cursor information has it.
struct TCursorInfo {
  std::uint32_t cbSize = 0;
  std::uint32_t flags = 0;
  Handle hCursor = 0;
  TPoint ptScreenPos;
};

TCursorInfo GetCursorInfo2();
void DrawCursor(TBitmap& ABmp);
void SendKey(char TheKey);
void MouseClick(std::int32_t X, std::int32_t Y, bool LeftOrRight);
// The bitmap less its outermost row and column on each side, and the checksum of any pixels.
PixelView InterieurDe(const TBitmap& ABmp);
std::int32_t SommeDesPixels(PixelView pixels);
// "X , Y": how the labels show a pair of coordinates.
std::string Paire(std::int32_t X, std::int32_t Y);

inline constexpr std::uint64_t CONST_TEMPSMAXAATTENDREBOUCHON = 25000;

// The hook holds shift this long before it moves the pointer onto the float,
// and a click rests the pointer this long before the button: the button comes
// CONST_DECISIONAUBOUTON after the decision to hook.
inline constexpr std::uint32_t CONST_SHIFTAVANTPOINTEUR = 20;
inline constexpr std::uint32_t CONST_POINTEURAVANTBOUTON = 40;
inline constexpr std::uint32_t CONST_DECISIONAUBOUTON = CONST_SHIFTAVANTPOINTEUR + CONST_POINTEURAVANTBOUTON;

// Status and trace texts of an input withheld because the game is not in front.
inline constexpr const char* kStatutPasAuPremierPlan = "Fenetre Wow pas au premier plan, cycle abandonné";
inline constexpr const char* kTracePasAuPremierPlan = "fenetre Wow pas au premier plan, rien n'est envoyé";

// Status and trace texts of a bobber zone too small to watch: the cast is given up unhooked.
inline constexpr const char* kStatutZoneTropPetite =
    "Zone bouchon trop petite pour guetter la touche, cycle abandonné";
inline constexpr const char* kTraceZoneTropPetite = "zone bouchon trop petite, pas de ferrage";
// How many times the search delimits again a zone too small to watch before
// the cycle gives the cast up.
inline constexpr int CONST_NOUVELLESDELIMITATIONS = 2;
// Trace text of each new delimitation of a zone that came out too small to
// watch (the float moved during the walks).
inline constexpr const char* kTraceNouvelleDelimitation = "zone bouchon trop petite, nouvelle délimitation";

// Trace texts of Ctrl+F1 refused at start-up: held by another program, or refused otherwise.
inline constexpr const char* kTraceHotKeyPris =
    "Ctrl + F1 déjà pris par un autre programme : automatisation impossible tant qu'il n'est pas libéré";
inline constexpr const char* kTraceHotKeyRefuse =
    "Ctrl + F1 refusé par le système : automatisation impossible";

// While the automation waits for the game, the shortest time between two
// requests to bring it forward: each refused request flashes its taskbar button.
inline constexpr std::uint64_t CONST_DELAIDEMANDEPREMIERPLAN = 2000;

class TForm1 : public TForm {
 public:
  TForm1();

  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* Label5 = nullptr;
  TLabel* Label6 = nullptr;
  TLabel* Label7 = nullptr;
  TLabel* Label8 = nullptr;
  TLabel* Label9 = nullptr;
  TLabel* Label10 = nullptr;
  TLabel* Label11 = nullptr;
  TLabel* Label12 = nullptr;
  TLabel* Label13 = nullptr;
  TLabel* Label14 = nullptr;
  TLabel* Label15 = nullptr;
  TLabel* Remarques_Label = nullptr;
  TTimer* Timer1 = nullptr;

  void Timer1Timer(TTimer* Sender);

  // Steps of the cycle.
  void LancerCycle();
  // Both return false when the game was not in front and nothing was sent.
  bool LanceLaLigne();
  bool ChercheLeBouchon();
  void AttendQueCaMorde();
  bool FerreLePoisson();
  void DeterminePositionFenetreWow();
  std::int32_t SommeDeControle(const TBitmap& ABmp) const;
  // The checksum of the bitmap less its outermost row and column on each side.
  std::int32_t SommeDeControleInterieure(const TBitmap& ABmp) const;

  // The point the pointer rests on while the ordinary cursor is sampled.
  TPoint PointDeRepos() const;

  void Dispatch(TMessage& message) override;

  // Who writes each field, and who reads it:
  // - CursorBmp: made by FormCreate, released by FormClose; each cursor capture
  //   (CaptureCurseur, from ChercheLeBouchon) draws into it and sums it, and the
  //   search paints it on the window.
  // - BotActif: FormCreate sets it off, WMHotKey toggles it; LancerCycle and
  //   Timer1Timer read it.
  // - ZoneRecherche, ZoneCentrale, WowHandle: DeterminePositionFenetreWow (from
  //   FormCreate and at the start of each cycle). The cycle's steps read
  //   WowHandle (foreground and its check); ChercheLeBouchon reads both zones
  //   (grid and walk bounds), PointDeRepos ZoneRecherche, Timer1Timer's marker
  //   line ZoneCentrale.
  // - PositionBouchon, ZoneBouchon: ChercheLeBouchon, when it finds the bobber;
  //   AttendQueCaMorde reads ZoneBouchon (the rectangle it watches) and
  //   FerreLePoisson its centre. PositionBouchon stays the grid point: a zone
  //   delimited again where a moving float has gone need not contain it.
  // - CycleFini: LancerCycle, false while an active cycle runs, true after its
  //   closing step; Timer1Timer reads it so that cycles never nest.
  // - HotKeyId: CreationHotKey; WMHotKey and DestructionHotKey read it.
  // - HotKeyRefus: CreationHotKey, the trace line of a refused Ctrl+F1 (none
  //   when registered); TraceHotKeyPris reads it.
  // - Attente, DerniereDemandePremierPlan, PremierPlanDejaDemande: JeuPret and
  //   the foreground checks of the cast and the hook, while the automation
  //   waits for the game; LancerCycle and LanceLaLigne read them.
  // - The labels: each step writes the ones it shows; the toolkit paints them.
  std::unique_ptr<TBitmap> CursorBmp;
  bool BotActif = false;
  TRect ZoneRecherche;
  TRect ZoneCentrale;
  TPoint PositionBouchon;
  TRect ZoneBouchon;  // Right and Bottom inside: the last column and row still under the bobber
  std::uint64_t WowHandle = 0;
  bool CycleFini = false;
  // Called after the bite watch's first capture and after each pass; empty
  // in the program unless its watches are recorded (watch_record.h). The
  // catch-rate matrix reads the rule's measure there.
  std::function<void(const TGuet&)> SuiviDuGuet;

 protected:
  void BindComponents() override;
  void FormCreate(TForm* Sender) override;
  void FormClose(TForm* Sender, TCloseAction& CloseAction) override;

 private:
  void CreationHotKey();
  void DestructionHotKey();
  void WMHotKey(TMessage& Msg);
  // Sets the status line and paints it at once.
  void Statut(const char* texte);
  // Draws the cursor shown now into CursorBmp and returns its checksum.
  std::int32_t CaptureCurseur();
  // True when the game is the foreground window; otherwise says so in the status line and the trace.
  bool JeuAuPremierPlan();

  // What the automation waits for while it cannot fish.
  enum class TAttente { Aucune, JeuAbsent, JeuDerriere };
  // True when the game is there and in front, brought forward now if it may be
  // asked again; otherwise the automation waits, and says so once.
  bool JeuPret();
  // The bobber zone is big enough to watch, so a hook after the watch follows a bite.
  bool ZoneBouchonSurveillable() const;
  // Shows a new waiting state once; staying in it shows nothing again.
  void Attendre(TAttente etat);
  void DemandePremierPlan();

  std::int32_t HotKeyId = 0;
  const char* HotKeyRefus = nullptr;
  TAttente Attente = TAttente::Aucune;
  std::optional<std::uint64_t> DerniereDemandePremierPlan;
  // The cycle has just brought the game forward itself: the cast need not ask again.
  bool PremierPlanDejaDemande = false;

 public:
  // Says in the trace that Ctrl+F1 could not be registered, and why, if so. Start-up
  // calls it once the trace window exists: the registration comes before it.
  void TraceHotKeyPris();
  std::int32_t HotKeyIdForTests() const { return HotKeyId; }
};

extern TForm1* Form1;
