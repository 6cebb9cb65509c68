// TForm1: layout, creation, close and the timer tick.
#include <string>

#include "common/ltrace_unit.h"
#include "common/lutils_unit.h"
#include "desktop/platform.h"
#include "tolvank_unit.h"

using namespace desktop;

// Still null or set while the window is being created, depending on CreateForm; the cycle run from
// FormCreate does not use it, as BotActif is off.
TForm1* Form1 = nullptr;

namespace {

constexpr TFontSpec kStatusFont{.Name = "Arial", .Height = -16};
constexpr TFontSpec kIndicatorFont{.Name = "Arial", .Height = -24, .Color = clLime};

// BindComponents looks these entries up by their Name, so a renamed entry must be renamed there
// too. Captions such as "Label2" stand until a step writes a value.
const TComponentSpec kMainLayout[] = {
    {.Name = "Label1", .Left = 17, .Top = 8, .Width = 86, .Height = 15, .Caption = "Position souris : "},
    {.Name = "Label2", .Left = 168, .Top = 8, .Width = 34, .Height = 15, .Caption = "Label2"},
    {.Name = "Label4", .Left = 168, .Top = 46, .Width = 34, .Height = 15, .Caption = "Label4"},
    {.Name = "Label3", .Left = 16, .Top = 48, .Width = 95, .Height = 15, .Caption = "Cursor CheckSum"},
    {.Name = "Label5", .Left = 169, .Top = 112, .Width = 34, .Height = 15, .Caption = "Label5"},
    {.Name = "Label8", .Left = 17, .Top = 123, .Width = 97, .Height = 15, .Caption = "Zone fenetre Wow"},
    {.Name = "Label6", .Left = 169, .Top = 136, .Width = 34, .Height = 15, .Caption = "Label6"},
    {.Name = "Label9", .Left = 16, .Top = 201, .Width = 106, .Height = 15, .Caption = "Somme de Controle"},
    {.Name = "Label7", .Left = 160, .Top = 201, .Width = 34, .Height = 15, .Caption = "Label7"},
    {.Name = "Label12", .Left = 17, .Top = 223, .Width = 50, .Height = 15, .Caption = "Moyenne"},
    {.Name = "Label13", .Left = 160, .Top = 223, .Width = 40, .Height = 15, .Caption = "Label13"},
    {.Name = "Label10", .Left = 24, .Top = 304, .Width = 109, .Height = 15, .Caption = "Taille Zone Bouchon"},
    {.Name = "Label11", .Left = 176, .Top = 304, .Width = 40, .Height = 15, .Caption = "Label11"},
    {.Name = "Remarques_Label",
     .Left = 24,
     .Top = 336,
     .Width = 129,
     .Height = 18,
     .Caption = "Remarques_Label",
     .Font = kStatusFont},
    {.Name = "Label14",
     .Left = 24,
     .Top = 376,
     .Width = 226,
     .Height = 27,
     .Caption = "Ctrl + F1 pour activer",
     .Font = kIndicatorFont},
    {.Name = "Label15",
     .Left = 10,
     .Top = 433,
     .Width = 272,
     .Height = 15,
     .Caption = "Ctrl + F1 pour activer / désactiver (laisser finir cycle)"},
    {.Kind = TComponentKind::Timer, .Name = "Timer1", .Interval = 100},
};

const TFormSpec kMainForm = {.Caption = "Form1",
                             .Left = 942,
                             .Top = 57,
                             .ClientWidth = 310,
                             .ClientHeight = 474,
                             .Components = kMainLayout};

}  // namespace

TForm1::TForm1() : TForm(kMainForm) {}

void TForm1::BindComponents() {
  Label1 = Find<TLabel>("Label1");
  Label2 = Find<TLabel>("Label2");
  Label3 = Find<TLabel>("Label3");
  Label4 = Find<TLabel>("Label4");
  Label5 = Find<TLabel>("Label5");
  Label6 = Find<TLabel>("Label6");
  Label7 = Find<TLabel>("Label7");
  Label8 = Find<TLabel>("Label8");
  Label9 = Find<TLabel>("Label9");
  Label10 = Find<TLabel>("Label10");
  Label11 = Find<TLabel>("Label11");
  Label12 = Find<TLabel>("Label12");
  Label13 = Find<TLabel>("Label13");
  Label14 = Find<TLabel>("Label14");
  Label15 = Find<TLabel>("Label15");
  Remarques_Label = Find<TLabel>("Remarques_Label");
  Timer1 = Find<TTimer>("Timer1");
  // The handler holds a bare pointer to this form, so it must not fire once the form is gone.
  Timer1->OnTimer = [this] { Timer1Timer(Timer1); };
}

// The order matters: the bitmap must exist before a search can draw cursors into it, and BotActif
// must be off before LancerCycle. That first call then only handles messages and sets CycleFini,
// without which the timer would never start a cycle.
void TForm1::FormCreate(TForm* /*Sender*/) {
  DeterminePositionFenetreWow();
  CursorBmp = std::make_unique<TBitmap>();
  CursorBmp->SetWidth(32);
  CursorBmp->SetHeight(32);
  CreationHotKey();
  BotActif = false;
  LancerCycle();
}

void TForm1::FormClose(TForm* /*Sender*/, TCloseAction& /*CloseAction*/) {
  // CaptureCurseur dereferences this bitmap without a check, so no search may run from here on.
  CursorBmp.reset();
  DestructionHotKey();
}

void TForm1::Timer1Timer(TTimer* /*Sender*/) {
  const TPoint souris = PositionSouris();
  Label2->SetCaption(Paire(souris.X, souris.Y));

  const Handle ScreenDC = GetDC(0);
  const Handle Pen = CreatePen(kPsSolid, 2, clRed);
  // The previous pen is kept because a pen still selected into a device context must not be
  // deleted: it is put back first, then the context is released and the red pen deleted.
  const Handle ancien = SelectObject(ScreenDC, Pen);
  MoveToEx(ScreenDC, ZoneCentrale.Left, ZoneCentrale.Top);
  LineTo(ScreenDC, ZoneCentrale.Right, ZoneCentrale.Top);
  SelectObject(ScreenDC, ancien);
  ReleaseDC(0, ScreenDC);
  DeleteObject(Pen);

  // Ctrl+F1 only flips BotActif, so a cycle starts here at a later tick. Switching off lets a
  // running cycle finish, since LancerCycle reads the flag only on entry. CycleFini is false
  // meanwhile, so a tick handled inside the cycle's closing step starts no second one.
  if (CycleFini && BotActif) LancerCycle();
}

// The repaint is immediate because the steps of a cycle block in Sleep, and the message loop
// cannot paint the label between them.
void TForm1::Statut(const char* texte) {
  Remarques_Label->SetCaption(texte);
  Remarques_Label->Repaint();
}

void TForm1::Dispatch(TMessage& message) {
  if (message.Msg == kWmHotKey) WMHotKey(message);
}
