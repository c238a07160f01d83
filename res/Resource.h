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

// Mouse Profile page
constexpr int IDC_ABSOLUTE_THRESHOLD_SPIN = 1086;
constexpr int IDC_POINTER_DEADBAND_SPIN = 1087;
constexpr int IDC_VELOCITY_CURVE = 1096;
constexpr int IDC_POINTER_SPEED = 1098;
constexpr int IDC_POINTER_ACCELERATION = 1099;
constexpr int IDC_ABSOLUTE_THRESHOLD = 1100;
constexpr int IDC_POINTER_DEADBAND = 1101;

// Stick page
constexpr int IDC_DEFAULT_TARGET = 1050;
constexpr int IDC_DEFAULT_MODE = 1051;
constexpr int IDC_RESET_ZONE_SPIN = 1057;
constexpr int IDC_RESET_ZONE = 1058;
constexpr int IDC_FULL_RANGE = 1071;
constexpr int IDC_FULL_RANGE_SPIN = 1072;
constexpr int IDC_GESTURE_HOLD_TIME = 1079;
constexpr int IDC_GESTURE_HOLD_SPIN = 1080;
constexpr int IDC_RECENTER_TIME = 1081;
constexpr int IDC_RECENTER_SPIN = 1082;
constexpr int IDC_CLICK_DEADBAND = 1083;
constexpr int IDC_INNER_BAND_REPEAT_TIME = 1084;
constexpr int IDC_CLICK_DEADBAND_SPIN = 1085;
constexpr int IDC_RESET_TO_DEFAULTS_TIME = 1086;
constexpr int IDC_INNER_BAND_REPEAT_SPIN = 1087;
constexpr int IDC_EDGE_ACTIVATION_TIME = 1088;
constexpr int IDC_EDGE_ACTIVATION_SPIN = 1089;
constexpr int IDC_EDGE_ACTIVATION_DISTANCE = 1090;
constexpr int IDC_EDGE_DISTANCE_SPIN = 1091;
constexpr int IDC_RESET_TO_DEFAULTS_SPIN = 1092;
constexpr int IDC_STICK_POSITION = 1119;
constexpr int IDC_SLEEP_MODE = 1174;
constexpr int IDC_RESET_TO_DEFAULTS = 1176;
constexpr int IDC_DEFAULT_TARGET_LABEL = 1179;
constexpr int IDC_DEFAULT_MODE_LABEL = 1180;
constexpr int IDC_RECENTER = 1182;
constexpr int IDC_INNER_BAND_REPEAT = 1184;
constexpr int IDC_RECENTER_UNIT = 1185;
constexpr int IDC_INNER_BAND_REPEAT_UNIT = 1186;
constexpr int IDC_RESET_TO_DEFAULTS_UNIT = 1188;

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
