/*
 * Runs a modal form for the conversion settings, with its controls made in code rather than taken
 * from a template. The dialog procedure ties the window to a SettingsDialog object, which builds
 * the controls, lays them out and fills them from the current settings. Values move between
 * settings and controls through window::SettingsEntry: show() puts one into the controls and
 * entry() reads one back. Pressing OK passes the entry to window::checkEntry, and only an accepted
 * one reaches chosen_, which ask() returns.
 */
#include "win32/settings_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <tuple>

#include "core/texts.h"
#include "win32/registry_store.h"
#include "window/texts.h"

namespace zam::win32 {
namespace {

namespace text = window::text;

// The ids start at 100 to stay clear of IDOK and IDCANCEL, which name the two closing buttons and
// share the switch in procedure().
enum : int {
  kAllRecords = 100,
  kBaseLabel,
  kBase,
  kRomSizeLabel,
  kRomSize,
  kFillLabel,
  kFill,
  kLengthLabel,
  kLength,
  kLengthUnit,
  kLinear,
  kChipsLabel,
  kChips,
  kSwapLabel,
  kSwap,
  kDefaults,
};

// The index of a value among the ROM set's choices; the first for any other.
template <size_t N>
int indexOf(const window::Choice (&choices)[N], unsigned value) {
  for (size_t i = 0; i < N; ++i)
    if (choices[i].value == value) return static_cast<int>(i);
  // Index 0 rather than -1, because CB_SETCURSEL with -1 would clear the selection.
  return 0;
}

}  // namespace

std::optional<ConversionSettings> SettingsDialog::ask(HWND owner,
                                                      const ConversionSettings& current) {
  // The object can live on the stack because the dialog call returns only after the dialog has
  // ended; the window holds a bare pointer to it until then.
  SettingsDialog dialog(current);
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), emptyDialog(), owner,
                                                 procedure, reinterpret_cast<LPARAM>(&dialog));
  // A dialog that could not be made also gives something other than IDOK, so the caller sees it as
  // a cancel.
  if (answer != IDOK) return std::nullopt;
  return dialog.chosen_;
}

// Runs once, from WM_INITDIALOG, when window_ is already set. The order in which the controls are
// made matters: Tab follows it, and a label's '&' key leads to the field made right after the
// label.
void SettingsDialog::build() {
  // Kept in a member because the controls go on using its font after this method returns.
  metrics_ = std::make_unique<Metrics>(dpiOf(window_));
  Metrics& m = *metrics_;
  HFONT font = m.font();
  SetWindowTextW(window_, widen(text::kSettings).c_str());
  tooltips_ = makeTooltips(window_);
  // A null label gives an empty control and a null hint gives no tooltip.
  auto make = [&](const wchar_t* cls, const char* label, DWORD style, int id, const char* hint,
                  DWORD exStyle = 0) {
    HWND w = makeControl(window_, cls, label ? widen(label) : L"", style, id, font, exStyle);
    if (hint) setTooltip(tooltips_, w, widen(hint));
    return w;
  };
  make(WC_BUTTONW, text::kReadAllRecordsItem, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, kAllRecords,
       text::kReadAllRecordsHint);
  make(WC_STATICW, text::kBaseAddressItem, 0, kBaseLabel, nullptr);
  make(WC_EDITW, nullptr, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, kBase, text::kBaseAddressHint,
       WS_EX_CLIENTEDGE);
  make(WC_STATICW, text::kRomSizeItem, 0, kRomSizeLabel, nullptr);
  // An editable list: the choices are suggestions and another size can be typed, so this field is
  // read as text and checked on OK. The chips and the byte swap below allow only their listed
  // choices.
  HWND rom = make(WC_COMBOBOXW, nullptr, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                  kRomSize, text::kRomSizeHint);
  for (const std::string& choice : window::romSizeChoices())
    SendMessageW(rom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(choice).c_str()));
  make(WC_STATICW, text::kFillItem, 0, kFillLabel, nullptr);
  make(WC_EDITW, nullptr, ES_AUTOHSCROLL | WS_TABSTOP, kFill, text::kFillHint, WS_EX_CLIENTEDGE);
  make(WC_STATICW, text::kRecordLengthItem, 0, kLengthLabel, nullptr);
  // A text field like the others, so that a wrong value gets OK's Error box instead of being cut
  // to what fits.
  make(WC_EDITW, nullptr, ES_AUTOHSCROLL | WS_TABSTOP, kLength, text::kRecordLengthHint,
       WS_EX_CLIENTEDGE);
  make(WC_STATICW, text::kBytesAfterLength, SS_NOPREFIX, kLengthUnit, nullptr);
  make(WC_BUTTONW, text::kLinearItem, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, kLinear,
       text::kLinearHint);
  // The ROM set: the chips and the byte swap, each a list of its choices.
  for (auto [labelId, id, label, hint, choices] :
       {std::tuple{kChipsLabel, kChips, text::kRomSetItem, text::kRomSetHint, window::kChipChoices},
        std::tuple{kSwapLabel, kSwap, text::kByteSwapItem, text::kByteSwapHint,
                   window::kSwapChoices}}) {
    make(WC_STATICW, label, 0, labelId, nullptr);
    HWND list = make(WC_COMBOBOXW, nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
                     id, hint);
    // The tuple keeps the choices as a bare pointer without their count, hence the literal 3,
    // which must match the arrays of three that entry() takes. The items go in unsorted, so that
    // an item's index is also its index in the array.
    for (size_t i = 0; i < 3; ++i)
      SendMessageW(list, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(widen(*choices[i].text).c_str()));
  }
  make(WC_BUTTONW, text::kRestoreDefaults, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kDefaults,
       nullptr);
  // Enter presses OK; Esc and Cancel close the dialog and change nothing.
  make(WC_BUTTONW, text::kOk, BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, nullptr);
  make(WC_BUTTONW, text::kCancel, BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, nullptr);

  // A form: the fields' labels in a column, the fields beside them, the check boxes across.
  const int line = m.lineHeight();
  const int margin = m.x(240);
  const int gap = m.y(90);
  // A row has at least 8 pixels more than a text line: with a line of 16 and m.y(285) at 19, it is
  // 24 high.
  const int rowHeight = std::max(m.y(285), line + 8);
  int labels = 0;
  for (int id : {kBaseLabel, kRomSizeLabel, kFillLabel, kLengthLabel, kChipsLabel, kSwapLabel}) {
    std::wstring t = textOf(GetDlgItem(window_, id));
    // The '&' only marks the access key and is not drawn, so it must not count towards the width.
    t.erase(std::remove(t.begin(), t.end(), L'&'), t.end());
    labels = std::max(labels, static_cast<int>(m.textSize(t).cx));
  }
  const int fieldLeft = margin + labels + m.x(120);
  const int fieldWidth = m.x(1800);
  // Room for the check mark, which the measured label does not include, and the space after it.
  const int check = GetSystemMetrics(SM_CXMENUCHECK) + m.x(120);
  auto textWidth = [&](int id) {
    std::wstring t = textOf(GetDlgItem(window_, id));
    t.erase(std::remove(t.begin(), t.end(), L'&'), t.end());
    return static_cast<int>(m.textSize(t).cx);
  };
  // A check box's label ends a margin short of the fields' right edge.
  const int afterCheck = m.x(240);
  int width = fieldLeft + fieldWidth + margin;
  // The window is as wide as the label and field columns need, or wider if a check box line is
  // longer.
  width = std::max({width, margin + check + textWidth(kAllRecords) + afterCheck + margin,
                    margin + check + textWidth(kLinear) + afterCheck + margin});
  int y = margin;
  auto at = [&](int id, int left, int top, int w, int h) {
    MoveWindow(GetDlgItem(window_, id), left, top, w, h, TRUE);
  };
  at(kAllRecords, margin, y, width - 2 * margin, rowHeight);
  y += rowHeight + gap;
  // Centres a label's single line in its row: a row of 24 and a line of 16 put it 4 pixels down.
  const int labelTop = (rowHeight - line) / 2;
  for (auto [label, field] : {std::pair{kBaseLabel, kBase}, std::pair{kRomSizeLabel, kRomSize},
                              std::pair{kFillLabel, kFill}, std::pair{kLengthLabel, kLength}}) {
    at(label, margin, y + labelTop, labels + 2, line);
    if (field == kRomSize) {
      at(field, fieldLeft, y, fieldWidth, rowHeight + 12 * line);  // with its drop-down list
    } else if (field == kLength) {
      // The unit's room is taken out of the field, so both together end where the other fields
      // end: of a width of 120, a unit of 40 leaves the field 80.
      const int unit = textWidth(kLengthUnit) + 2;
      at(field, fieldLeft, y, fieldWidth - unit, rowHeight);
      at(kLengthUnit, fieldLeft + fieldWidth - unit, y + labelTop, unit, line);
    } else {
      at(field, fieldLeft, y, fieldWidth, rowHeight);
    }
    y += rowHeight + gap;
  }
  at(kLinear, margin, y, width - 2 * margin, rowHeight);
  y += rowHeight + gap;
  for (auto [label, field] : {std::pair{kChipsLabel, kChips}, std::pair{kSwapLabel, kSwap}}) {
    at(label, margin, y + labelTop, labels + 2, line);
    at(field, fieldLeft, y, fieldWidth, rowHeight + 4 * line);  // with its drop-down list
    y += rowHeight + gap;
  }
  // The last row has already added a gap; subtracting it makes the space above the buttons exactly
  // m.y(240).
  y += m.y(240) - gap;
  // The three buttons share one width, which has to hold the longer of the Defaults and Cancel
  // labels plus 16 pixels.
  const int button = std::max(m.x(1140), std::max(textWidth(kDefaults), textWidth(IDCANCEL)) + 16);
  const int buttonHeight = std::max(m.y(345), line + 8);
  // Only now is the button row known, so it may still widen the window; the fields above stay at
  // the left. With buttons of 76, margins of 16 and m.x(90) at 6, the row needs 288 and leaves 22
  // between Defaults and OK.
  width = std::max(width, margin + 3 * button + m.x(240) + 2 * m.x(90) + margin);
  at(kDefaults, margin, y, button, buttonHeight);
  at(IDCANCEL, width - margin - button, y, button, buttonHeight);
  at(IDOK, width - margin - 2 * button - m.x(90), y, button, buttonHeight);
  y += buttonHeight + m.y(195);

  placeDialog(window_, width, y, m.y(240));
  // Comes last because it writes into the controls made above.
  show(window::entryOf(current_));
}

// Overwrites every field, both when the dialog opens and when the defaults are restored. It
// changes neither current_ nor chosen_.
void SettingsDialog::show(const window::SettingsEntry& e) {
  CheckDlgButton(window_, kAllRecords, e.allRecords ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(window_, kBase, widen(e.base).c_str());
  HWND rom = GetDlgItem(window_, kRomSize);
  // Starting at -1 searches the whole list. A size that is not among the choices goes into the
  // edit part as text, so a custom value is shown unchanged.
  const LRESULT choice = SendMessageW(rom, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(widen(e.romSize).c_str()));
  if (choice != CB_ERR)
    SendMessageW(rom, CB_SETCURSEL, static_cast<WPARAM>(choice), 0);
  else
    SetWindowTextW(rom, widen(e.romSize).c_str());
  SetDlgItemTextW(window_, kFill, widen(e.fill).c_str());
  SetDlgItemTextW(window_, kLength, widen(e.recordLength).c_str());
  CheckDlgButton(window_, kLinear, e.linear ? BST_CHECKED : BST_UNCHECKED);
  SendDlgItemMessageW(window_, kChips, CB_SETCURSEL,
                      static_cast<WPARAM>(indexOf(window::kChipChoices, e.chips)), 0);
  SendDlgItemMessageW(window_, kSwap, CB_SETCURSEL,
                      static_cast<WPARAM>(indexOf(window::kSwapChoices, e.swap)), 0);
}

// Collects the fields as they stand, without checking them; wrong text goes on to
// window::checkEntry.
window::SettingsEntry SettingsDialog::entry() const {
  window::SettingsEntry e;
  e.allRecords = IsDlgButtonChecked(window_, kAllRecords) == BST_CHECKED;
  e.base = narrow(textOf(GetDlgItem(window_, kBase)));
  e.romSize = narrow(textOf(GetDlgItem(window_, kRomSize)));
  e.fill = narrow(textOf(GetDlgItem(window_, kFill)));
  e.recordLength = narrow(textOf(GetDlgItem(window_, kLength)));
  e.linear = IsDlgButtonChecked(window_, kLinear) == BST_CHECKED;
  const auto chosen = [&](int id, const window::Choice(&choices)[3]) {
    const LRESULT i = SendDlgItemMessageW(window_, id, CB_GETCURSEL, 0, 0);
    // With nothing selected the list answers CB_ERR, which is -1; the first choice is used then,
    // the same fallback as in indexOf().
    return choices[i >= 0 && i < 3 ? i : 0].value;
  };
  e.chips = chosen(kChips, window::kChipChoices);
  e.swap = chosen(kSwap, window::kSwapChoices);
  return e;
}

void SettingsDialog::ok() {
  const window::SettingsCheck check = window::checkEntry(entry());
  if (check.refused == window::SettingsField::None) {
    // Must be stored before the dialog ends, since ask() returns chosen_ as soon as it sees IDOK.
    chosen_ = check.settings;
    EndDialog(window_, IDOK);
    return;
  }
  showBox(window_, check.message, Icon::Error, zam::text::kTitleError);
  // The faulty field gets the focus, its text selected.
  const int id = check.refused == window::SettingsField::Base           ? kBase
                 : check.refused == window::SettingsField::RomSize      ? kRomSize
                 : check.refused == window::SettingsField::RecordLength ? kLength
                                                                        : kFill;
  HWND field = GetDlgItem(window_, id);
  SetFocus(field);
  // A combo box takes the selection for its inner edit field through a message of its own, with
  // start and end packed into one parameter. In both messages 0 to -1 selects the whole text.
  if (id == kRomSize)
    SendMessageW(field, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  else
    SendMessageW(field, EM_SETSEL, 0, -1);
}

INT_PTR CALLBACK SettingsDialog::procedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<SettingsDialog*>(lParam);
    // Stored before build() runs, because later messages, including those the controls send while
    // they are being filled, find the object only through this slot.
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->window_ = window;
    self->build();
    return TRUE;
  }
  auto* self = reinterpret_cast<SettingsDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  // Some messages arrive before WM_INITDIALOG, when the slot is still zero; they get the default
  // handling.
  if (!self) return FALSE;
  if (message == WM_COMMAND) {
    switch (LOWORD(wParam)) {
      case IDOK:
        self->ok();
        return TRUE;
      case IDCANCEL:
        EndDialog(window, IDCANCEL);
        return TRUE;
      case kDefaults:
        // Only the fields change. The defaults take effect if OK accepts them, and Cancel still
        // drops them.
        self->show(window::entryOf(ConversionSettings{}));
        return TRUE;
    }
  }
  // FALSE leaves the message to the dialog manager, which provides the Tab, Enter and Esc
  // handling.
  return FALSE;
}

}  // namespace zam::win32
