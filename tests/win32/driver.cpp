// zamverter_driver.exe: drives the real zamverter.exe from outside, as a user would, and writes
// what it saw, one line a fact, into a file that the test compares byte for byte.
//
//   zamverter_driver.exe SCENARIO OUTPUT WORK PROGRAM
//
// SCENARIO holds one step a line (blank lines and lines starting with '#' are skipped); WORK is
// the folder of the files (emptied first); PROGRAM is zamverter.exe. A word "@NAME"
// in a step stands for WORK\NAME, "^NAME" for NAME in SCENARIO's folder. The steps:
//
//   copy FROM NAME         copies the file FROM (a path) to WORK\NAME
//   sparse NAME SIZE       makes WORK\NAME, SIZE bytes of zeros
//   start [ARG...]         starts PROGRAM with the arguments, in WORK
//   window                 waits for the main window
//   dump                   the main window: caption, styles, client area, place, controls
//   click ID               presses the control of that number (win32/ids.h) as a click does
//   command ID             gives the window the menu or toolbar command of that number
//   box TITLE              waits for a message box of that title ("*": any), shows its text,
//                          presses OK
//   answer yes|no|enter TITLE  the same for a question ("*": any box): its buttons (the default
//                          one marked), then Yes, No, or the default button as Enter presses it
//   wait-box TITLE         waits for a message box of that title ("*": any) and leaves it open
//   shot NAME              the screen as it is, into WORK\NAME.bmp (for the README's pictures)
//   window-of TITLE        waits for a window of that caption ("*": a dialog) and shows it
//   close-window TITLE     closes the window of that caption ("*": a dialog)
//   drop NAME...           drops the files on the main window (WM_DROPFILES), as Explorer does
//   wait-progress          waits until the progress bar has moved
//   end-session            the end of the session: WM_QUERYENDSESSION, then WM_ENDSESSION
//   close                  closes the main window as its close box does
//   wait-exit              waits for the program to end and shows its status
//   clear-registry         removes the window's stored settings
//   set-registry NAME VAL  stores VAL under NAME in the window's settings
//   registry               shows the stored settings
//   same NAME FILE         whether WORK\NAME holds exactly the bytes of FILE
//   files                  the names in WORK
//
// The driver waits for nothing longer than a minute (the first start of a window in a new wine
// prefix builds wine's font cache); a step that fails ends it with status 1.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win32/ids.h"

namespace {

std::FILE* out = nullptr;
std::wstring work;
std::wstring program;
PROCESS_INFORMATION child{};
HWND mainWindow = nullptr;

constexpr wchar_t kMainClass[] = L"ZamverterMain";
constexpr wchar_t kSettingsKey[] = L"Software\\ZAM\\ZAM\\Settings";
constexpr auto kPatience = std::chrono::seconds(60);

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

void line(const std::string& text) {
  std::fputs(text.c_str(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

[[noreturn]] void fail(const std::string& why) {
  line("FAILED: " + why);
  if (child.hProcess) TerminateProcess(child.hProcess, 99);
  std::exit(1);
}

std::wstring scenarioFolder;

std::wstring resolve(const std::string& word) {
  if (!word.empty() && word[0] == '@') return work + L"\\" + widen(word.substr(1));
  if (!word.empty() && word[0] == '^') return scenarioFolder + L"\\" + widen(word.substr(1));
  return widen(word);
}

// Waits until `ready` gives true, polling; false after the patience runs out.
template <typename F>
bool waitFor(F ready, std::chrono::milliseconds patience = kPatience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < until) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

std::wstring classOf(HWND w) {
  wchar_t name[256] = {};
  GetClassNameW(w, name, 256);
  return name;
}

std::wstring textOf(HWND w) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &got);
  text.resize(got);
  return text;
}

LRESULT send(HWND w, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(w, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result))
    fail("no answer to message " + std::to_string(message));
  return static_cast<LRESULT>(result);
}

// The lines of a text as the window shows them: "\r\n", "\r" and "\n" each end a line.
std::string shown(const std::wstring& text) {
  std::string s = narrow(text), outText;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      outText += "\n    ";
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      outText += "\n    ";
    } else {
      outText += s[i];
    }
  }
  return outText;
}

std::vector<HWND> topWindows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == child.dwProcessId && IsWindowVisible(w))
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND waitTopWindow(const std::wstring& cls, const std::wstring& caption) {
  HWND hit = nullptr;
  waitFor([&] {
    for (HWND w : topWindows())
      if ((cls.empty() || classOf(w) == cls) && (caption.empty() || textOf(w) == caption)) {
        hit = w;
        return true;
      }
    return false;
  });
  return hit;
}

UINT dpiOf(HWND w) {
  using GetDpi = UINT(WINAPI*)(HWND);
  static const auto get = reinterpret_cast<GetDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT dpi = get ? get(w) : 0;
  if (dpi == 0) {
    HDC dc = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(nullptr, dc);
  }
  return dpi;
}

long twips(long pixels, UINT dpi) { return MulDiv(pixels, 1440, static_cast<int>(dpi)); }

std::string flags(HWND w) {
  std::string f = IsWindowEnabled(w) ? "enabled" : "disabled";
  if (!IsWindowVisible(w)) f += " hidden";
  return f;
}

std::vector<HWND> childrenOf(HWND parent) {
  std::vector<HWND> kids;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) kids.push_back(w);
  // In the order of their numbers, whatever order they were made in.
  std::stable_sort(kids.begin(), kids.end(),
                   [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
  return kids;
}

void dumpControl(HWND w, HWND parent, UINT dpi) {
  const std::wstring cls = classOf(w);
  RECT r{};
  GetWindowRect(w, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  std::ostringstream s;
  s << "  " << GetDlgCtrlID(w) << " " << narrow(cls) << " at " << twips(r.left, dpi) << ","
    << twips(r.top, dpi);
  // Labels size themselves to their text in the font at hand; the other controls have their
  // sizes.
  if (cls != L"Static")
    s << " size " << twips(r.right - r.left, dpi) << "x" << twips(r.bottom - r.top, dpi);
  s << " " << flags(w);
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  if (cls == L"Button") {
    const LONG kind = style & BS_TYPEMASK;
    if (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON || kind == BS_AUTOCHECKBOX ||
        kind == BS_CHECKBOX)
      s << (send(w, BM_GETCHECK) == BST_CHECKED ? " checked" : " unchecked");
    if (kind == BS_DEFPUSHBUTTON) s << " default";
  }
  if (cls == L"Edit") {
    if (style & ES_READONLY) s << " read-only";
    const LRESULT sel = send(w, EM_GETSEL);
    s << " selection " << LOWORD(sel) << "-" << HIWORD(sel);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    if (GetGUIThreadInfo(child.dwThreadId, &gui) && gui.hwndFocus == w) s << " focus";
  }
  if (cls == L"msctls_progress32") {
    if (style & PBS_SMOOTH) s << " smooth";
    s << " value " << send(w, PBM_GETPOS) << " of " << send(w, PBM_GETRANGE, FALSE, 0);
  }
  s << " \"" << narrow(textOf(w)) << "\"";
  line(s.str());
  if (cls == L"ListBox") {
    const LRESULT n = send(w, LB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i) {
      const LRESULT length = send(w, LB_GETTEXTLEN, static_cast<WPARAM>(i));
      std::wstring item(static_cast<size_t>(length) + 1, L'\0');
      send(w, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
      item.resize(static_cast<size_t>(length));
      line("    entry " + std::to_string(i) + " \"" + narrow(item) + "\"");
    }
  }
  if (cls == L"ToolbarWindow32") {
    const LRESULT n = send(w, TB_BUTTONCOUNT);
    for (int cmd : {zam::win32::id::kOpen, zam::win32::id::kExit}) {
      const LRESULT state = send(w, TB_GETSTATE, static_cast<WPARAM>(cmd));
      line("    button " + std::to_string(cmd) +
           ((state & TBSTATE_ENABLED) ? " enabled" : " disabled"));
    }
    line("    buttons " + std::to_string(n));
  }
}

void dumpWindow(HWND w) {
  const UINT dpi = dpiOf(w);
  line("caption \"" + narrow(textOf(w)) + "\"");
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  const LONG exStyle = GetWindowLongW(w, GWL_EXSTYLE);
  std::string styles;
  const std::pair<LONG, const char*> named[] = {{WS_CAPTION, "caption"},
                                                {WS_SYSMENU, "system-menu"},
                                                {WS_THICKFRAME, "sizing-frame"},
                                                {WS_MINIMIZEBOX, "minimize-box"},
                                                {WS_MAXIMIZEBOX, "maximize-box"}};
  for (const auto& [bit, name] : named)
    if ((style & bit) == bit) styles += std::string(" ") + name;
  if (exStyle & WS_EX_ACCEPTFILES) styles += " accepts-files";
  if (exStyle & WS_EX_TOOLWINDOW) styles += " tool-window";
  line("styles" + styles);
  RECT client{};
  GetClientRect(w, &client);
  line("client " + std::to_string(twips(client.right, dpi)) + " x " +
       std::to_string(twips(client.bottom, dpi)) + " twips");
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  line("client at " + std::to_string(twips(origin.x, dpi)) + ", " +
       std::to_string(twips(origin.y, dpi)) + " twips");
  for (HWND kid : childrenOf(w)) dumpControl(kid, w, dpi);
}

// --- Steps ------------------------------------------------------------------------------------

void start(const std::vector<std::string>& args) {
  std::wstring command = L"\"" + program + L"\"";
  for (const std::string& a : args) command += L" \"" + resolve(a) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      work.c_str(), &si, &child))
    fail("cannot start " + narrow(program));
  WaitForInputIdle(child.hProcess, 60000);
  line("started");
}

void waitMain() {
  mainWindow = waitTopWindow(kMainClass, L"");
  if (!mainWindow) fail("no main window");
  line("main window");
}

HWND control(int id) {
  HWND w = GetDlgItem(mainWindow, id);
  if (!w) fail("no control " + std::to_string(id));
  return w;
}

void click(int id) {
  HWND w = control(id);
  PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(w));
  line("clicked " + std::to_string(id));
}

void command(int id) {
  PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  line("command " + std::to_string(id));
}

// A message box of the title: its icon, texts and buttons (the default one marked), then the
// button `press` pressed: an id, or 0 for the default one, as Enter presses it.
void pressInBox(const std::string& verb, const std::string& title, int press) {
  HWND w = waitTopWindow(L"#32770", title == "*" ? L"" : widen(title));
  if (!w) fail("no box \"" + title + "\"");
  line(verb + " \"" + narrow(textOf(w)) + "\"");
  // The default button draws itself so (BS_DEFPUSHBUTTON), whatever the box says of it.
  int defaultButton = 0;
  for (HWND kid : childrenOf(w))
    if (classOf(kid) == L"Button" &&
        (GetWindowLongW(kid, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      defaultButton = GetDlgCtrlID(kid);
  for (HWND kid : childrenOf(w)) {
    const std::wstring cls = classOf(kid);
    const LONG style = GetWindowLongW(kid, GWL_STYLE);
    if (cls == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
      line("  icon");
    } else if (cls == L"Static") {
      const std::wstring text = textOf(kid);
      if (!text.empty()) line("  \"" + shown(text) + "\"");
    } else if (cls == L"Button") {
      const bool marked = verb != "box" && GetDlgCtrlID(kid) == defaultButton;
      line("  button \"" + narrow(textOf(kid)) + "\"" + (marked ? " default" : ""));
    }
  }
  const int id = press != 0 ? press : defaultButton;
  if (id == 0) fail("the box has no default button");
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  if (!waitFor([&] { return !IsWindow(w) || !IsWindowVisible(w); })) fail("the box stays");
}

void box(const std::string& title) { pressInBox("box", title, IDOK); }

// A Yes/No question: "yes", "no", or "enter" for its default button.
void answer(const std::string& title, const std::string& with) {
  const int id = with == "yes" ? IDYES : with == "no" ? IDNO : 0;
  pressInBox("answer " + with, title, id);
}

// A window of the caption; "*" for any dialog but a message box (which has no menu).
HWND waitTitled(const std::string& title) {
  if (title == "*") return waitTopWindow(L"#32770", L"");
  return waitTopWindow(L"", widen(title));
}

void waitBox(const std::string& title) {
  if (!waitTopWindow(L"#32770", title == "*" ? L"" : widen(title)))
    fail("no box \"" + title + "\"");
  // Drawn by now: the box is shown before its first paint ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  line("box \"" + title + "\" open");
}

void shot(const std::string& name) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  HDC screen = GetDC(nullptr);
  const int w = GetDeviceCaps(screen, HORZRES), h = GetDeviceCaps(screen, VERTRES);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  const DWORD rowBytes = static_cast<DWORD>((w * 3 + 3) & ~3);
  const DWORD size = rowBytes * static_cast<DWORD>(h);
  BITMAPFILEHEADER head{};
  head.bfType = 0x4D42;  // "BM"
  head.bfOffBits = sizeof head + sizeof info.bmiHeader;
  head.bfSize = head.bfOffBits + size;
  std::ofstream file(std::filesystem::path(resolve("@" + name + ".bmp")), std::ios::binary);
  file.write(reinterpret_cast<const char*>(&head), sizeof head);
  file.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  file.write(static_cast<const char*>(bits), size);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!file) fail("cannot write " + name + ".bmp");
  line("shot " + name);
}

void windowOf(const std::string& title) {
  HWND w = waitTitled(title);
  if (!w) fail("no window \"" + title + "\"");
  line("window \"" + narrow(textOf(w)) + "\"");
  const UINT dpi = dpiOf(w);
  RECT client{};
  GetClientRect(w, &client);
  line("client " + std::to_string(twips(client.right, dpi)) + " x " +
       std::to_string(twips(client.bottom, dpi)) + " twips");
  const LONG exStyle = GetWindowLongW(w, GWL_EXSTYLE);
  if (exStyle & WS_EX_APPWINDOW) line("  in the taskbar");
  for (HWND kid : childrenOf(w))
    line("  " + narrow(classOf(kid)) + " " + flags(kid) + " \"" + narrow(textOf(kid)) + "\"");
}

void closeWindow(const std::string& title) {
  HWND w = waitTitled(title);
  if (!w) fail("no window \"" + title + "\"");
  const std::string caption = narrow(textOf(w));
  PostMessageW(w, WM_CLOSE, 0, 0);
  if (!waitFor([&] { return !IsWindow(w) || !IsWindowVisible(w); })) fail("it stays");
  line("closed \"" + caption + "\"");
}

// A drop from Explorer arrives as WM_DROPFILES with a handle to a DROPFILES block in the
// program's own memory; the block is written there, since a handle of the driver's would mean
// nothing in the program.
void drop(const std::vector<std::string>& names) {
  std::wstring list;
  for (const std::string& n : names) list += resolve(n) + L'\0';
  list += L'\0';
  const size_t size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  std::vector<char> block(size);
  auto* head = reinterpret_cast<DROPFILES*>(block.data());
  head->pFiles = sizeof(DROPFILES);
  head->fWide = TRUE;
  GetCursorPos(&head->pt);
  std::memcpy(block.data() + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
  void* there =
      VirtualAllocEx(child.hProcess, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!there || !WriteProcessMemory(child.hProcess, there, block.data(), size, nullptr))
    fail("cannot write the drop into the program");
  PostMessageW(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(there), 0);
  line("dropped " + std::to_string(names.size()));
}

void waitProgress() {
  HWND bar = control(zam::win32::id::kProgress);
  if (!waitFor([&] { return send(bar, PBM_GETPOS) > 0; })) fail("the progress bar stays at 0");
  line("progress moved");
}

void endSession() {
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(mainWindow, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000,
                      &answer);
  line(std::string("query end session: ") + (answer ? "yes" : "no"));
  // The system ends a program whose WM_ENDSESSION has returned; what it leaves is what it did
  // before returning.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(mainWindow, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000,
                      &ignored);
  if (WaitForSingleObject(child.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 0);
  WaitForSingleObject(child.hProcess, 10000);
  line("session ended");
}

void waitExit() {
  if (WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) fail("the program stays");
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  line("ended with status " + std::to_string(status));
}

void closeMain() {
  PostMessageW(mainWindow, WM_CLOSE, 0, 0);
  line("close");
}

void clearRegistry() {
  RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
  line("registry cleared");
}

void setRegistry(const std::string& name, const std::string& value) {
  const std::wstring v = widen(value);
  if (RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, widen(name).c_str(), REG_SZ, v.c_str(),
                      static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
    fail("cannot store " + name);
  line("stored " + name + "=" + value);
}

void showRegistry() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    line("registry: no settings");
    return;
  }
  std::vector<std::string> values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    DWORD type = 0;
    BYTE data[1024];
    DWORD size = sizeof data - sizeof(wchar_t);
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
      break;
    std::string shownValue = "(not text)";
    if (type == REG_SZ) {
      std::wstring text(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      shownValue = "\"" + narrow(text) + "\"";
    }
    values.push_back("  " + narrow(name) + " = " + shownValue);
  }
  RegCloseKey(key);
  std::sort(values.begin(), values.end());
  line("registry:");
  for (const std::string& v : values) line(v);
}

std::string readAll(const std::wstring& path, bool& ok) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void same(const std::string& name, const std::string& file) {
  bool okA = false, okB = false;
  const std::string a = readAll(resolve("@" + name), okA);
  const std::string b = readAll(resolve(file), okB);
  if (!okA) {
    line(name + ": missing");
  } else if (!okB) {
    fail("cannot read " + file);
  } else {
    line(name + (a == b ? ": the same bytes"
                        : ": other bytes (" + std::to_string(a.size()) + " bytes, not " +
                              std::to_string(b.size()) + ")"));
  }
}

void files() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((work + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring n = found.cFileName;
      if (n != L"." && n != L"..") names.push_back(narrow(n));
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  std::sort(names.begin(), names.end());
  std::string all = "files:";
  for (const std::string& n : names) all += " " + n;
  line(all);
}

void sparse(const std::string& name, const std::string& size) {
  HANDLE h = CreateFileW(resolve("@" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER at;
  at.QuadPart = std::stoll(size);
  if (h == INVALID_HANDLE_VALUE || !SetFilePointerEx(h, at, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(h))
    fail("cannot make " + name);
  CloseHandle(h);
  line("made " + name);
}

void copy(const std::string& from, const std::string& name) {
  if (!CopyFileW(resolve(from).c_str(), resolve("@" + name).c_str(), FALSE))
    fail("cannot copy " + from);
  line("copied " + name);
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> w;
  std::istringstream in(text);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// The text after the step's first word.
std::string rest(const std::string& text) {
  const size_t blank = text.find(' ');
  return blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

void step(const std::string& text) {
  const std::vector<std::string> w = words(text);
  const std::string& verb = w[0];
  const std::vector<std::string> args(w.begin() + 1, w.end());
  auto need = [&](size_t n) {
    if (args.size() < n) fail("step \"" + text + "\" lacks an argument");
  };
  if (verb == "copy")
    need(2), copy(args[0], args[1]);
  else if (verb == "sparse")
    need(2), sparse(args[0], args[1]);
  else if (verb == "wait-box")
    waitBox(rest(text));
  else if (verb == "shot")
    need(1), shot(args[0]);
  else if (verb == "start")
    start(args);
  else if (verb == "window")
    waitMain();
  else if (verb == "dump")
    dumpWindow(mainWindow);
  else if (verb == "click")
    need(1), click(std::stoi(args[0]));
  else if (verb == "command")
    need(1), command(std::stoi(args[0]));
  else if (verb == "box")
    box(rest(text));
  else if (verb == "answer")
    need(2), answer(args[1], args[0]);
  else if (verb == "window-of")
    windowOf(rest(text));
  else if (verb == "close-window")
    closeWindow(rest(text));
  else if (verb == "drop")
    need(1), drop(args);
  else if (verb == "wait-progress")
    waitProgress();
  else if (verb == "end-session")
    endSession();
  else if (verb == "close")
    closeMain();
  else if (verb == "wait-exit")
    waitExit();
  else if (verb == "clear-registry")
    clearRegistry();
  else if (verb == "set-registry")
    need(2), setRegistry(args[0], args[1]);
  else if (verb == "registry")
    showRegistry();
  else if (verb == "same")
    need(2), same(args[0], args[1]);
  else if (verb == "files")
    files();
  else
    fail("unknown step \"" + verb + "\"");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fputs("usage: zamverter_driver SCENARIO OUTPUT WORK PROGRAM\n", stderr);
    return 2;
  }
  out = _wfopen(argv[2], L"wb");
  if (!out) return 2;
  work = argv[3];
  scenarioFolder = std::filesystem::path(argv[1]).parent_path().wstring();
  program = argv[4];
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  std::filesystem::create_directories(work, ignored);
  std::ifstream scenario(std::filesystem::path(argv[1]), std::ios::binary);
  if (!scenario) fail("cannot read the scenario");
  for (std::string text; std::getline(scenario, text);) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    step(text);
  }
  if (child.hProcess && WaitForSingleObject(child.hProcess, 0) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 99);
    fail("the program was still running at the end");
  }
  std::fclose(out);
  return 0;
}
