#include "win32/main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/os/file_system.h"
#include "core/texts.h"
#include "win32/about_window.h"
#include "win32/ids.h"
#include "win32/resource.h"
#include "win32/settings_dialog.h"
#include "window/fit.h"
#include "window/texts.h"

namespace zam::win32 {
namespace {

namespace text = window::text;

constexpr wchar_t kClass[] = L"ZamverterMain";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_ACCEPTFILES | WS_EX_CONTROLPARENT;
constexpr UINT_PTR kQuitWatch = 1;
// The room of the Open dialog's answer, in characters.
constexpr DWORD kOpenRoom = 32000;

constexpr Target kTargets[] = {Target::Binary, Target::IntelHex, Target::MotorolaS};
constexpr int kTargetIds[] = {id::kTargetBinary, id::kTargetHex, id::kTargetMot};

int idOf(Target t) { return kTargetIds[static_cast<size_t>(t)]; }

RECT frameFor(int clientWidth, int clientHeight, UINT dpi) {
  RECT r{0, 0, clientWidth, clientHeight};
  using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<Adjust>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust)
    adjust(&r, kStyle, TRUE, kExStyle, dpi);
  else
    AdjustWindowRectEx(&r, kStyle, TRUE, kExStyle);
  return r;
}

int metric(int index, UINT dpi) {
  using ForDpi = int(WINAPI*)(int, UINT);
  static const auto get = reinterpret_cast<ForDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
  return get ? get(index, dpi) : GetSystemMetrics(index);
}

}  // namespace

MainWindow::MainWindow() = default;

MainWindow::~MainWindow() {
  if (window_) DestroyWindow(window_);
  if (keys_) DestroyAcceleratorTable(keys_);
  if (pictures_) ImageList_Destroy(pictures_);
}

bool MainWindow::create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ZAM_IDI_PROGRAM));
  wc.hIconSm = programIcon(GetSystemMetrics(SM_CXSMICON));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);

  buildMenu();
  window_ = CreateWindowExW(kExStyle, kClass, widen(text::kZamverter).c_str(), kStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, menu_, instance, this);
  if (!window_) return false;
  metrics_ = std::make_unique<Metrics>(dpiOf(window_));
  tooltips_ = makeTooltips(window_);
  buildToolbar();
  buildControls();
  layOut();
  window::View& view = *this;
  model_ = std::make_unique<window::Model>(view, store_);
  model_->load();
  // A request to end the program is looked for now and then while the window waits for the
  // user, and at every event pump of a run.
  SetTimer(window_, kQuitWatch, 200, nullptr);
  return true;
}

void MainWindow::show(int how) {
  ShowWindow(window_, how);
  UpdateWindow(window_);
}

void MainWindow::takeArguments(const std::vector<std::filesystem::path>& arguments) {
  model_->takeArguments(arguments);
}

int MainWindow::run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) deliver(msg);
  return static_cast<int>(msg.wParam);
}

void MainWindow::deliver(MSG& msg) {
  if (window_ && keys_ && TranslateAcceleratorW(window_, keys_, &msg)) return;
  if (about_ && about_->handle() && IsDialogMessageW(about_->handle(), &msg)) return;
  if (window_ && IsDialogMessageW(window_, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

// --- Building -------------------------------------------------------------------------------

void MainWindow::buildMenu() {
  menu_ = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, id::kOpen, (widen(text::kOpenItem) + L"\tCtrl+O").c_str());
  // The file menu's separator is never shown, so it is not there at all.
  AppendMenuW(file, MF_STRING, id::kExit, widen(text::kExitItem).c_str());
  AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(file), widen(text::kFileMenu).c_str());
  // Commands on the menu bar itself, without sub-items.
  AppendMenuW(menu_, MF_STRING, id::kSettings, widen(text::kSettingsItem).c_str());
  AppendMenuW(menu_, MF_STRING, id::kAbout, widen(text::kAboutItem).c_str());
  ACCEL open{FVIRTKEY | FCONTROL, 'O', static_cast<WORD>(id::kOpen)};
  keys_ = CreateAcceleratorTableW(&open, 1);
}

void MainWindow::buildToolbar() {
  toolbar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                             WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                 CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN,
                             0, 0, 0, 0, window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id::kToolbar)),
                             GetModuleHandleW(nullptr), nullptr);
  SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // The settings in force, right of the buttons: always there, so that showing them moves
  // nothing; it draws itself (settingsLabelProcedure).
  settingsLabel_ = makeControl(toolbar_, WC_STATICW, L"", SS_NOTIFY, id::kSettingsInForce, nullptr);
  SetWindowSubclass(settingsLabel_, settingsLabelProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
}

void MainWindow::buildControls() {
  HFONT font = metrics_->font();
  makeControl(window_, WC_STATICW, widen(text::kFileToConvert), SS_LEFTNOWORDWRAP | SS_NOPREFIX,
              id::kSourceLabel, font);
  makeControl(window_, WC_LISTBOXW, L"", WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
              id::kSourceList, font, WS_EX_CLIENTEDGE);
  const char* const names[] = {text::kBinary, text::kIntelHex, text::kMotorolaS};
  const char* const hints[] = {text::kToBinary, text::kToIntelHex, text::kToMotorolaS};
  for (size_t i = 0; i < 3; ++i) {
    HWND option =
        makeControl(window_, WC_BUTTONW, widen(names[i]),
                    BS_RADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), kTargetIds[i], font);
    EnableWindow(option, FALSE);
    setTooltip(tooltips_, option, widen(hints[i]));
  }
  HWND convert = makeControl(window_, WC_BUTTONW, widen(text::kConvert),
                             BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, id::kConvert, font);
  EnableWindow(convert, FALSE);
  makeControl(window_, WC_STATICW, widen(text::kDestinationFileName),
              SS_LEFTNOWORDWRAP | SS_NOPREFIX, id::kDestinationLabel, font);
  makeControl(window_, WC_EDITW, L"", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, id::kDestination,
              font, WS_EX_CLIENTEDGE);
  // One continuous fill, not blocks, where no visual style draws the bar.
  makeControl(window_, PROGRESS_CLASSW, L"", PBS_SMOOTH, id::kProgress, font);
  SendMessageW(control(id::kProgress), PBM_SETRANGE32, 0, 100);
  HWND cancel = makeControl(window_, WC_BUTTONW, widen(text::kCancelRun),
                            BS_PUSHBUTTON | WS_TABSTOP, id::kCancel, font);
  EnableWindow(cancel, FALSE);
}

void MainWindow::layOut() {
  const Metrics& m = *metrics_;
  const int line = m.lineHeight();
  const int edge = metric(SM_CYEDGE, m.dpi());

  // The toolbar's two pictures, at the DPI's size.
  const int picture = MulDiv(16, static_cast<int>(m.dpi()), 96);
  if (pictures_) ImageList_Destroy(pictures_);
  pictures_ = ImageList_Create(picture, picture, ILC_COLOR32 | ILC_MASK, 2, 0);
  for (int icon : {ZAM_IDI_OPEN, ZAM_IDI_EXIT}) {
    HICON h = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon),
                                            IMAGE_ICON, picture, picture, LR_DEFAULTCOLOR));
    ImageList_AddIcon(pictures_, h);
    DestroyIcon(h);
  }
  SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures_));
  while (SendMessageW(toolbar_, TB_BUTTONCOUNT, 0, 0) > 0)
    SendMessageW(toolbar_, TB_DELETEBUTTON, 0, 0);
  TBBUTTON buttons[2] = {};
  buttons[0] = {0, id::kOpen, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
  buttons[1] = {1, id::kExit, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
  SendMessageW(toolbar_, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
  SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
  if (rendered_) SendMessageW(toolbar_, TB_ENABLEBUTTON, id::kOpen, shown_.openEnabled);

  const int width = m.x(3360);

  // The rows from the top, each at its design place; a row that the font needs higher than its
  // design moves the rows below it down by as much.
  int extra = 0;
  RECT item{};
  SendMessageW(toolbar_, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  const int toolbarHeight = std::max(m.y(420), static_cast<int>(item.bottom + 2 * edge));
  extra += toolbarHeight - m.y(420);
  MoveWindow(toolbar_, 0, 0, width, toolbarHeight, TRUE);
  SendMessageW(toolbar_, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  const int labelLeft = item.right + m.x(60);
  MoveWindow(settingsLabel_, labelLeft, 0, std::max(0, width - m.x(60) - labelLeft), toolbarHeight,
             TRUE);

  auto row = [&](int id, double left, double top, int w, double designHeight, int needed) {
    const int h = std::max(m.y(designHeight), needed);
    const int y = m.y(top) + extra;
    MoveWindow(control(id), m.x(left), y, w, h, TRUE);
    extra += h - m.y(designHeight);
    return y + h;
  };
  auto labelWidth = [&](int id) { return m.textSize(textOf(control(id))).cx + 2; };

  row(id::kSourceLabel, 240, 480, labelWidth(id::kSourceLabel), 195, line);
  SendMessageW(control(id::kSourceList), LB_SETITEMHEIGHT, 0, line);
  row(id::kSourceList, 120, 720, m.x(3135), 255, line + 4 * edge);
  const int optionsTop = m.y(1200) + extra;
  const int check = metric(SM_CXMENUCHECK, m.dpi());
  const double optionWidths[] = {975, 1215, 1335};
  int optionsBottom = 0;
  for (size_t i = 0; i < 3; ++i) {
    HWND option = control(kTargetIds[i]);
    const int needed = m.textSize(textOf(option)).cx + check + m.x(90);
    optionsBottom = row(kTargetIds[i], 360, 1200 + 240 * static_cast<double>(i),
                        std::max(m.x(optionWidths[i]), needed), 195, std::max(line, check));
  }
  // Convert stands beside the options, from the first one's top to below the last one.
  MoveWindow(control(id::kConvert), m.x(2280), optionsTop, m.x(975),
             optionsBottom + m.y(60) - optionsTop, TRUE);
  row(id::kDestinationLabel, 240, 2040, labelWidth(id::kDestinationLabel), 195, line);
  row(id::kDestination, 120, 2280, m.x(3135), 285, line + 6 * edge);
  const int runTop = m.y(2640) + extra;
  const int runHeight = std::max(m.y(255), line + 4 * edge);
  MoveWindow(control(id::kProgress), m.x(120), runTop, m.x(2415), runHeight, TRUE);
  MoveWindow(control(id::kCancel), m.x(2640), runTop, m.x(615), runHeight, TRUE);
  extra += runHeight - m.y(255);
  const int height = m.y(3030) + extra;

  const RECT frame = frameFor(width, height, m.dpi());
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // The menu bar keeps one line: a window too narrow for its commands is made as wide as they
  // need (the toolbar with it), as the Qt view's is.
  int menuWidth = 0;
  bool wrapped = false;
  RECT first{};
  GetMenuItemRect(window_, menu_, 0, &first);
  for (int i = 0; i < GetMenuItemCount(menu_); ++i) {
    RECT r{};
    if (!GetMenuItemRect(window_, menu_, static_cast<UINT>(i), &r)) continue;
    menuWidth += r.right - r.left;
    wrapped = wrapped || r.top != first.top;
  }
  if (wrapped || menuWidth + 2 * metric(SM_CXEDGE, m.dpi()) > width) {
    const int wider = std::max(width, menuWidth + 2 * metric(SM_CXEDGE, m.dpi()));
    const RECT widerFrame = frameFor(wider, height, m.dpi());
    SetWindowPos(window_, nullptr, 0, 0, widerFrame.right - widerFrame.left,
                 widerFrame.bottom - widerFrame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MoveWindow(toolbar_, 0, 0, wider, toolbarHeight, TRUE);
    MoveWindow(settingsLabel_, labelLeft, 0, std::max(0, wider - m.x(60) - labelLeft),
               toolbarHeight, TRUE);
  }
}

// --- What the model says the window shows ---------------------------------------------------

void MainWindow::render(const window::Screen& s) {
  if (!window_) return;
  const bool first = !rendered_;
  const window::Screen& was = shown_;

  HWND list = control(id::kSourceList);
  if (first || s.sourceName != was.sourceName) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    if (!s.sourceName.empty())
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(s.sourceName).c_str()));
  }
  // A name too long for the list is cut off there; its hover text shows the whole path.
  if (first || s.sourceHover != was.sourceHover) setTooltip(tooltips_, list, widen(s.sourceHover));
  bool relabel = false;
  for (const auto& [id, textNow, textWas] :
       {std::tuple{id::kSourceLabel, &s.sourceLabel, &was.sourceLabel},
        std::tuple{id::kDestinationLabel, &s.destinationLabel, &was.destinationLabel}}) {
    if (first || *textNow != *textWas) {
      setText(control(id), widen(*textNow));
      relabel = true;
    }
  }
  for (Target t : kTargets) {
    HWND option = control(idOf(t));
    EnableWindow(option, s.target(t).enabled);
    SendMessageW(option, BM_SETCHECK, s.target(t).selected ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  HWND destination = control(id::kDestination);
  setText(destination, widen(s.destination));
  SendMessageW(destination, EM_SETREADONLY, s.destinationReadOnly, 0);
  EnableWindow(control(id::kConvert), s.convertEnabled);
  EnableWindow(control(id::kCancel), s.cancelEnabled);
  HWND bar = control(id::kProgress);
  if (first || s.progressMaximum != was.progressMaximum)
    SendMessageW(bar, PBM_SETRANGE32, 0, s.progressMaximum);
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(s.progressValue), 0);
  // Painted now: during a run the messages are dispatched only now and then, and not at all once
  // its last poll point is past.
  UpdateWindow(bar);
  EnableMenuItem(menu_, id::kOpen, MF_BYCOMMAND | (s.openEnabled ? MF_ENABLED : MF_GRAYED));
  SendMessageW(toolbar_, TB_ENABLEBUTTON, id::kOpen, s.openEnabled);
  if (first || s.settingsEnabled != was.settingsEnabled) {
    EnableMenuItem(menu_, id::kSettings,
                   MF_BYCOMMAND | (s.settingsEnabled ? MF_ENABLED : MF_GRAYED));
    DrawMenuBar(window_);
  }
  DragAcceptFiles(window_, s.dropsAccepted);
  if (first || s.settingsInForce != was.settingsInForce)
    InvalidateRect(settingsLabel_, nullptr, TRUE);
  if (first || s.settingsInForceDetails != was.settingsInForceDetails)
    setTooltip(tooltips_, settingsLabel_, widen(s.settingsInForceDetails));

  shown_ = s;
  rendered_ = true;
  if (relabel) {
    // The labels size themselves to their texts.
    for (int id : {id::kSourceLabel, id::kDestinationLabel}) {
      RECT r{};
      GetWindowRect(control(id), &r);
      SetWindowPos(control(id), nullptr, 0, 0, metrics_->textSize(textOf(control(id))).cx + 2,
                   r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    }
  }
}

void MainWindow::selectDestination() {
  if (!window_) return;
  HWND destination = control(id::kDestination);
  SetFocus(destination);
  SendMessageW(destination, EM_SETSEL, 0, -1);
}

void MainWindow::paintSettingsLabel(HDC dc) {
  RECT room{};
  GetClientRect(settingsLabel_, &room);
  FillRect(dc, &room, GetSysColorBrush(COLOR_BTNFACE));
  if (shown_.settingsInForce.empty()) return;
  // The label's font is a little smaller than the window's.
  constexpr double kSmall = 0.8;
  window::TextMeasure measure;
  measure.width = [&](const std::string& t, double scale) {
    return static_cast<int>(metrics_->textSize(widen(t), metrics_->scaled(kSmall * scale)).cx);
  };
  measure.lineStep = [&](double scale) {
    return static_cast<int>(std::ceil(metrics_->lineHeight() * kSmall * scale));
  };
  const window::Fitting fit =
      window::fitTexts(shown_.settingsInForce, room.right, room.bottom, measure);
  HGDIOBJ old = SelectObject(dc, metrics_->scaled(kSmall * fit.scale));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_HOTLIGHT));
  const int step = measure.lineStep(fit.scale);
  int top = (room.bottom - step * static_cast<int>(fit.lines.size())) / 2;
  for (const std::string& l : fit.lines) {
    RECT r{0, top, room.right, top + step};
    std::wstring shown = widen(l);
    DrawTextW(
        dc, shown.data(), static_cast<int>(shown.size()), &r,
        DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | (fit.elide ? DT_END_ELLIPSIS : 0));
    top += step;
  }
  SelectObject(dc, old);
}

LRESULT CALLBACK MainWindow::settingsLabelProcedure(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    reinterpret_cast<MainWindow*>(self)->paintSettingsLabel(dc);
    EndPaint(window, &ps);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefSubclassProc(window, message, wParam, lParam);
}

// The window's place is its client area's top-left corner, in device-independent pixels, as
// the Qt view keeps it, so that both read the same stored position the same way.
void MainWindow::placeWindow(int left, int top) {
  if (!window_) return;
  const UINT dpi = dpiOf(window_);
  RECT client{};
  GetClientRect(window_, &client);
  const RECT frame = frameFor(client.right, client.bottom, dpi);
  SetWindowPos(window_, nullptr, MulDiv(left, static_cast<int>(dpi), 96) + frame.left,
               MulDiv(top, static_cast<int>(dpi), 96) + frame.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

window::WindowPlace MainWindow::place() {
  if (!window_) return {};
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  const int dpi = static_cast<int>(dpiOf(window_));
  return {MulDiv(origin.x, 96, dpi), MulDiv(origin.y, 96, dpi), IsIconic(window_) != FALSE};
}

void MainWindow::pumpEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // For the main loop, which ends the program once the run has returned.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    deliver(msg);
  }
}

void MainWindow::message(const std::string& text, Icon icon, const std::string& title) {
  // While the session ends nobody would read a box, and it would hold the end back.
  if (sessionEnding_) return;
  showBox(window_, text, icon, title);
}

bool MainWindow::askYesNo(const std::string& text, const std::string& title) {
  if (sessionEnding_) return false;
  return askBox(window_, text, title);
}

std::filesystem::path MainWindow::askSourceFile(const std::vector<window::FileFilter>& filters) {
  std::wstring name(kOpenRoom, L'\0');
  // The entries in their order, each its name and its patterns; "*" shows every file, as "*.*"
  // does on Windows.
  std::wstring filter;
  for (const window::FileFilter& f : filters) {
    filter.append(widen(f.name)).append(1, L'\0');
    std::wstring patterns;
    for (const std::string& p : f.patterns) patterns += (patterns.empty() ? L"" : L";") + widen(p);
    filter.append(patterns).append(1, L'\0');
  }
  filter.append(1, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window_;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = kOpenRoom;
  // Explorer style with long names; no other flag, so the dialog takes any name that is typed
  // and leaves the current folder at the chosen file's.
  ofn.Flags = OFN_EXPLORER | OFN_LONGNAMES;
  if (!GetOpenFileNameW(&ofn)) return {};
  name.resize(wcsnlen(name.c_str(), name.size()));
  return std::filesystem::path(name);
}

std::optional<ConversionSettings> MainWindow::askSettings(const ConversionSettings& current) {
  return SettingsDialog::ask(window_, current);
}

void MainWindow::openAbout(const window::AboutTexts& texts) {
  about_ = std::make_unique<AboutWindow>(window_, texts, [this] { model_->aboutClosed(); });
  raiseAbout();
}

void MainWindow::raiseAbout() {
  if (!about_ || !about_->handle()) return;
  ShowWindow(about_->handle(), SW_SHOW);
  SetForegroundWindow(about_->handle());
}

void MainWindow::closeAbout() {
  if (about_) about_->close();
}

void MainWindow::dismissDialogs() {
  // Every dialog of this thread that waits for the user: the Open dialog, the settings dialog,
  // a message box. The About window does not wait; the window's close closes it.
  std::vector<HWND> dialogs;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM p) -> BOOL {
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        if (IsWindowVisible(w) && IsWindowEnabled(w) && std::wstring(cls) == L"#32770")
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&dialogs));
  for (HWND d : dialogs)
    if (!about_ || d != about_->handle()) PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
}

void MainWindow::closeWindow() {
  if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
}

// --- The window's events --------------------------------------------------------------------

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || !self->model_) return DefWindowProcW(window, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND self = window_;
  switch (message) {
    case WM_COMMAND:
      command(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case DM_GETDEFID:
      // Enter presses Convert as a dialog's default button.
      return MAKELRESULT(id::kConvert, DC_HASDEFID);
    case WM_NOTIFY: {
      auto* head = reinterpret_cast<NMHDR*>(lParam);
      if (head->code == TTN_GETDISPINFOW) {
        // The toolbar buttons' hover texts.
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        static std::wstring tip;
        if (info->hdr.idFrom == static_cast<UINT_PTR>(id::kOpen))
          tip = widen(text::kOpen);
        else if (info->hdr.idFrom == static_cast<UINT_PTR>(id::kExit))
          tip = widen(text::kExit);
        else
          break;
        info->lpszText = tip.data();
        return 0;
      }
      break;
    }
    case WM_DROPFILES:
      dropped(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kQuitWatch) model_->checkQuitRequest();
      return 0;
    case WM_CLOSE:
      if (model_->requestClose()) DestroyWindow(window_);
      return 0;
    case WM_QUERYENDSESSION:
      sessionEnds(true);
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) {
        sessionEnds(true);
        // The session ends when this returns: a run still going loses its files now (the
        // earlier destination stays as it was), and the program ends.
        if (model_->running()) {
          os::removeRunFilesNow();
          TerminateProcess(GetCurrentProcess(), 0);
        }
        if (window_ && model_->requestClose()) DestroyWindow(window_);
      } else {
        sessionEnding_ = false;
      }
      return 0;
    case WM_DPICHANGED: {
      auto metrics = std::make_unique<Metrics>(HIWORD(wParam));
      for (HWND w = GetWindow(window_, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w != toolbar_)
          SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(metrics->font()), TRUE);
      metrics_ = std::move(metrics);
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      layOut();
      return 0;
    }
    case WM_DESTROY:
      KillTimer(window_, kQuitWatch);
      if (about_) about_->close();
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      break;
  }
  return DefWindowProcW(self, message, wParam, lParam);
}

void MainWindow::command(int id, int code) {
  switch (id) {
    case id::kOpen:
      model_->openSource();
      return;
    case id::kExit:
      closeWindow();
      return;
    case id::kSettings:
      model_->openSettings();
      return;
    case id::kAbout:
      model_->openAbout();
      return;
    case id::kConvert:
      // A click, or Enter (the window's default button).
      model_->convert();
      return;
    case id::kCancel:
      // A click, or Esc (the window's cancel button).
      model_->cancel();
      return;
    case id::kDestination:
      if (code == EN_CHANGE) model_->editDestination(narrow(textOf(control(id::kDestination))));
      return;
  }
  for (Target t : kTargets)
    if (id == idOf(t) && code == BN_CLICKED) model_->chooseTarget(t);
}

void MainWindow::dropped(HDROP drop) {
  // Explorer's file list: every file, the first of which the model takes.
  std::vector<window::DropItem> items;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    DragQueryFileW(drop, i, name.data(), length + 1);
    name.resize(length);
    window::DropItem item;
    item.isFile = true;
    item.path = std::filesystem::path(name);
    items.push_back(std::move(item));
  }
  DragFinish(drop);
  model_->drop(items);
}

void MainWindow::sessionEnds(bool ending) {
  if (!ending || sessionEnding_) return;
  sessionEnding_ = true;
  // A run is cancelled (its files go) and the window closes once it has ended, as a close
  // during a run does; a dialog that waits for the user is dismissed first.
  if (model_->running()) {
    dismissDialogs();
    model_->requestClose();
  }
}

}  // namespace zam::win32
