// Ids of the program's resources and of the controls their templates name. One section per window: each page or
// dialog keeps its own ids in its own section.
#pragma once

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDR_MAINFRAME = 128;  // the application icon

// Dialog templates of the main sheet's pages and of the dialogs they open.
constexpr int IDD_SIPANDPUFF = 108;
constexpr int IDD_STICK = 109;
constexpr int IDD_ACTIONS = 110;
constexpr int IDD_GENERAL = 111;
constexpr int IDD_MOUSE = 113;
constexpr int IDD_ADD_REMOTE_ACTION = 135;
constexpr int IDD_MAINTENANCE = 136;
constexpr int IDD_LOAD_SETTINGS = 140;

// About dialog
constexpr int IDC_VERSION = 1121;
constexpr int IDC_LICENSE = 1143;

// General page
constexpr int IDC_BRIGHTNESS = 1099;
constexpr int IDC_SERIAL_NUMBER = 1100;
constexpr int IDC_FIRMWARE_VERSION = 1101;
constexpr int IDC_MODE = 1102;
constexpr int IDC_BRIGHTNESS_SPIN = 1104;
constexpr int IDC_TARGET = 1105;
constexpr int IDC_STATE_LINE = 1141;
constexpr int IDC_OVERVIEW_GROUP = 1142;
constexpr int IDC_STATUS_GROUP = 1143;
constexpr int IDC_FIRMWARE_LABEL = 1144;
constexpr int IDC_PAIRED_GROUP = 1145;
constexpr int IDC_MODE_LABEL = 1146;
constexpr int IDC_TARGET_LABEL = 1147;
constexpr int IDC_DEVICE_STATUS = 1172;
constexpr int IDC_PAIRED_HOSTS = 1175;

// General page commands
constexpr int IDC_IMPORT_SETTINGS = 1060;
constexpr int IDC_RESET = 1061;
constexpr int IDC_UPDATE_LINK = 1078;
constexpr int IDC_EXPORT_SETTINGS = 1103;
constexpr int IDC_ABOUT = 1120;
constexpr int IDC_UNPAIR = 1176;
constexpr int IDC_UNPAIR_ALL = 1177;
constexpr int IDR_FIRMWARE_MENU = 146;
constexpr int ID_RESTORE_FIRMWARE = 32781;

// Mouse Profile page

// Stick page

// Sip & Puff page

// Actions page

// Add Remote Control Action dialog

// Maintenance page

// Import Settings dialog
constexpr int IDC_SETTINGS_GENERAL = 1151;
constexpr int IDC_SETTINGS_STICK = 1152;
constexpr int IDC_SETTINGS_SIPANDPUFF = 1153;
constexpr int IDC_SETTINGS_MOUSE1 = 1154;
constexpr int IDC_SETTINGS_MOUSE2 = 1155;
constexpr int IDC_SETTINGS_ACTIONS = 1156;
constexpr int IDC_SELECT_ALL = 1157;
constexpr int IDC_SELECT_NONE = 1158;
constexpr int IDC_SETTINGS_PROMPT = 1159;
