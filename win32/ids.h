#pragma once

// The numbers of the main window's controls and commands. Convert and Cancel carry the numbers
// of a dialog's OK and Cancel, so that Enter and Esc reach them as a dialog's keys do; the
// test driver finds the controls by these numbers.
namespace zam::win32::id {

inline constexpr int kConvert = 1;  // IDOK
inline constexpr int kCancel = 2;   // IDCANCEL
inline constexpr int kToolbar = 100;
inline constexpr int kSettingsInForce = 101;
inline constexpr int kSourceLabel = 102;
inline constexpr int kSourceList = 103;
inline constexpr int kTargetBinary = 104;
inline constexpr int kTargetHex = 105;
inline constexpr int kTargetMot = 106;
inline constexpr int kDestinationLabel = 107;
inline constexpr int kDestination = 108;
inline constexpr int kProgress = 109;

// The menu's and the toolbar's commands.
inline constexpr int kOpen = 200;
inline constexpr int kExit = 201;
inline constexpr int kSettings = 202;
inline constexpr int kAbout = 203;

}  // namespace zam::win32::id
