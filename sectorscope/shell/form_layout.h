// The window's sizes in pixels at 96 DPI, the same in every window toolkit.
#pragma once

namespace sectorscope::layout {

inline constexpr int ClientWidth = 580;
inline constexpr int ClientHeight = 380;
inline constexpr int Spacing = 6;
inline constexpr int StatusBarHeight = 30;
inline constexpr int Panel0Width = 150;
inline constexpr int Panel1Width = 50;
// The progress bar's place over the status bar.
inline constexpr int ProgressLeft = 155;
inline constexpr int ProgressRightGap = 24;
inline constexpr int ProgressTop = 5;
inline constexpr int ProgressHeight = 20;
// The least the report shows when the window is at its smallest.
inline constexpr int ReportLinesAtLeast = 4;

} // namespace sectorscope::layout
