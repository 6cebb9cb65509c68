// Ctrl+F1 switches the automation on and off.
#include "common/ltrace_unit.h"
#include "desktop/platform.h"
#include "tolvank_unit.h"

using namespace desktop;

void TForm1::CreationHotKey() {
  HotKeyId = GlobalAddAtomA("HotKey1") & 0xFFFF;
  // Refused, mostly because another program holds the key: the indicator
  // still invites the press, so the player must be told why it does nothing.
  if (RegisterHotKey(WindowHandle(), HotKeyId, kModControl, kVkF1)) return;
  HotKeyRefus = ReportHotKeyRefused(kModControl, kVkF1) == HotKeyRefusal::HeldElsewhere ? kTraceHotKeyPris
                                                                                        : kTraceHotKeyRefuse;
}

void TForm1::TraceHotKeyPris() {
  if (HotKeyRefus != nullptr) M->Mess(HotKeyRefus);
}

void TForm1::DestructionHotKey() {
  UnregisterHotKey(WindowHandle(), HotKeyId);
  GlobalDeleteAtom(static_cast<std::uint16_t>(HotKeyId));
}

void TForm1::WMHotKey(TMessage& Msg) {
  if (Msg.WParam != static_cast<std::uint64_t>(HotKeyId)) return;
  BotActif = !BotActif;
  M->Mess("Toggle Actif");
  if (BotActif) {
    Label14->SetCaption("ACTIF");
    Label14->SetFontColor(clGreen);
  } else {
    Label14->SetCaption("INACTIF");
    Label14->SetFontColor(clRed);
  }
}
