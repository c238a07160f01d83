// Ids of the program's resources and of the controls their templates name.
#pragma once

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDR_MAINFRAME = 128;  // the application icon

// About dialog
constexpr int IDC_VERSION = 1121;
constexpr int IDC_LICENSE = 1143;
