// Ids of the program's resources and of the controls their templates name. One section per window: each page or
// dialog keeps its own ids in its own section.
#pragma once

// Every IDD_ and IDR_ value in this file is distinct, and all of them lie below 1000, under every
// control id and under ID_RESTORE_FIRMWARE.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDR_MAINFRAME = 128;  // the application icon

// Dialog templates of the main sheet's pages and of the dialogs they open.
constexpr int IDD_SIPANDPUFF = 108;
// Each IDD_ value is the .Id of one DialogTemplate, as IDD_STICK is for g_StickPageTemplate, and
// GetProgramResources gathers those templates into one table.
constexpr int IDD_STICK = 109;
constexpr int IDD_ACTIONS = 110;
constexpr int IDD_GENERAL = 111;
constexpr int IDD_MOUSE = 113;
constexpr int IDD_ADD_REMOTE_ACTION = 135;
constexpr int IDD_MAINTENANCE = 136;
constexpr int IDD_LOAD_SETTINGS = 140;

// About dialog
constexpr int IDC_VERSION = 1121;
// Control ids repeat across sections: 1143 is also IDC_STATUS_GROUP on the General page and
// IDC_LED_TOP_RIGHT on the Sip & Puff page. Keep each number unique within its own section, since
// one window holds that section's controls.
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
// The command ids are mixed in among the field ids above: 1103 falls inside 1099 to 1105, and 1176
// and 1177 follow 1175. Check a new General page id against both lists.
constexpr int IDC_RESET = 1061;
constexpr int IDC_UPDATE_LINK = 1078;
constexpr int IDC_EXPORT_SETTINGS = 1103;
constexpr int IDC_ABOUT = 1120;
constexpr int IDC_UNPAIR = 1176;
constexpr int IDC_UNPAIR_ALL = 1177;
// IDR_FIRMWARE_MENU names the whole menu resource g_FirmwareMenu, not a control.
constexpr int IDR_FIRMWARE_MENU = 146;
// Command of that menu's only item, Restore Firmware. It differs from every control id in this
// file.
constexpr int ID_RESTORE_FIRMWARE = 32781;

// Mouse Profile page
constexpr int IDC_ABSOLUTE_THRESHOLD_SPIN = 1086;
constexpr int IDC_POINTER_DEADBAND_SPIN = 1087;
constexpr int IDC_VELOCITY_CURVE = 1096;
constexpr int IDC_POINTER_SPEED = 1098;
// The ids 1099 through 1101 also name fields on the General page and the Sip & Puff page. The
// overlap is allowed because those are separate windows.
constexpr int IDC_POINTER_ACCELERATION = 1099;
constexpr int IDC_ABSOLUTE_THRESHOLD = 1100;
constexpr int IDC_POINTER_DEADBAND = 1101;

// Stick page
constexpr int IDC_DEFAULT_TARGET = 1050;
constexpr int IDC_DEFAULT_MODE = 1051;
// On the Stick page a spin id may come before its edit's id (1057 for 1058) or after it (1072 for
// 1071). Only the template order, edit then up-down, links the two.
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
// IDC_STICK_POSITION is the large blank static in the lower right of the Stick template.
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
constexpr int IDC_SIP_HIGH_PRESSURE = 1083;
// In this section each edit's _SPIN id is the edit's own id plus one, from 1083 and 1084 through
// 1117 and 1118.
constexpr int IDC_SIP_HIGH_PRESSURE_SPIN = 1084;
constexpr int IDC_CROSS_RATE = 1085;
constexpr int IDC_CROSS_RATE_SPIN = 1086;
constexpr int IDC_INCOMPLETE_TIME = 1097;
constexpr int IDC_INCOMPLETE_TIME_SPIN = 1098;
constexpr int IDC_SIPANDPUFF_RESET_TIME = 1099;
constexpr int IDC_SIPANDPUFF_RESET_TIME_SPIN = 1100;
constexpr int IDC_SCROLL_HOLD_TIME = 1101;
constexpr int IDC_SCROLL_HOLD_TIME_SPIN = 1102;
constexpr int IDC_SCROLL_RATE = 1103;
constexpr int IDC_SCROLL_RATE_SPIN = 1104;
constexpr int IDC_PUFF_HIGH_PRESSURE = 1109;
constexpr int IDC_PUFF_HIGH_PRESSURE_SPIN = 1110;
constexpr int IDC_PUFF_LOW_PRESSURE = 1111;
constexpr int IDC_PUFF_LOW_PRESSURE_SPIN = 1112;
constexpr int IDC_MODE_SELECT_DEADBAND = 1113;
constexpr int IDC_MODE_SELECT_DEADBAND_SPIN = 1114;
constexpr int IDC_SIP_LOW_PRESSURE = 1115;
constexpr int IDC_SIP_LOW_PRESSURE_SPIN = 1116;
constexpr int IDC_HELP_GESTURE_TIME = 1117;
constexpr int IDC_HELP_GESTURE_TIME_SPIN = 1118;
constexpr int IDC_PRESSURE_GRAPH = 1140;
// The four LED ids name the small statics in the corners of the Sip & Puff template; 1142 is not
// among them.
constexpr int IDC_LED_TOP_LEFT = 1141;
constexpr int IDC_LED_TOP_RIGHT = 1143;
constexpr int IDC_LED_BOTTOM_LEFT = 1144;
constexpr int IDC_LED_BOTTOM_RIGHT = 1145;
constexpr int IDC_SIPANDPUFF_GESTURE_LABEL = 1161;
constexpr int IDC_SIPANDPUFF_GESTURE = 1162;
constexpr int IDC_SIPANDPUFF_ACTION_LABEL = 1163;
constexpr int IDC_SIPANDPUFF_ACTION = 1164;
constexpr int IDC_SIPANDPUFF_TARGET_LABEL = 1169;
constexpr int IDC_SIPANDPUFF_TARGET = 1170;
constexpr int IDC_SIPANDPUFF_MODE_LABEL = 1171;
constexpr int IDC_SIPANDPUFF_MODE = 1172;
constexpr int IDC_HELP_GESTURE = 1181;
constexpr int IDC_HELP_GESTURE_UNIT = 1189;
constexpr int IDC_PUFF_HIGH_LABEL = 1203;
constexpr int IDC_PUFF_LOW_LABEL = 1204;
constexpr int IDC_SIP_LOW_LABEL = 1205;
constexpr int IDC_SIP_HIGH_LABEL = 1206;

// Actions page
constexpr int IDC_GESTURES_PER_MODE = 1049;
// Some Actions ids, such as 1050, 1051, 1055 and 1071, are reused on the Stick page or in the Add
// Remote Control Action dialog, and each of those is its own window.
constexpr int IDC_ACTION_KEYBOARD = 1050;
constexpr int IDC_ACTION_EXTERNAL = 1051;
constexpr int IDC_ACTION_CONTROL = 1052;
constexpr int IDC_ACTION_TARGETS = 1053;
constexpr int IDC_ACTION_MODES = 1055;
constexpr int IDC_GESTURE_LIST = 1065;
constexpr int IDC_ACTIONS_EDIT = 1069;
constexpr int IDC_ACTION_MOUSE = 1070;
constexpr int IDC_ACTION_JOYSTICK = 1071;
constexpr int IDC_ACTIONS_LABEL = 1097;
constexpr int IDC_ADD_REMOTE_ACTION = 1127;
constexpr int IDC_GESTURE_FILTER = 1135;
constexpr int IDC_REMOTE_ACTION_LABEL = 1138;
constexpr int IDC_INDEPENDENT_GESTURES = 1175;
constexpr int IDC_ACTION_PLATFORM = 1194;
constexpr int IDC_ACTIONS_HINT = 1202;

// Add Remote Control Action dialog
constexpr int IDC_REMOTE_NAME = 1055;
constexpr int IDC_REMOTE_SIGNAL = 1056;
constexpr int IDC_REMOTE_IMPORT = 1057;
constexpr int IDC_REMOTE_IMPORT_SECOND = 1058;
constexpr int IDC_REMOTE_SECOND_SIGNAL = 1059;
constexpr int IDC_REMOTE_PAIRED = 1088;
constexpr int IDC_REMOTE_NO_REPEAT = 1128;
constexpr int IDC_REMOTE_INTERVAL = 1129;
constexpr int IDC_REMOTE_INTERVAL_SPIN = 1130;
constexpr int IDC_REMOTE_SIGNAL_LABEL = 1131;
constexpr int IDC_REMOTE_SECOND_SIGNAL_LABEL = 1132;

// Maintenance page
constexpr int IDC_SERIALIZE = 1139;
constexpr int IDC_CALIBRATE_RANGE = 1150;
constexpr int IDC_RESET_BLUETOOTH = 1151;
constexpr int IDC_TEST_CAN = 1152;
constexpr int IDC_START_LED_TEST = 1153;
constexpr int IDC_PREVIOUS_LED = 1154;
constexpr int IDC_NEXT_LED = 1155;
constexpr int IDC_STOP_LED_TEST = 1156;
constexpr int IDC_ENABLE_BLUETOOTH_PROGRAMMING = 1157;
constexpr int IDC_READ_RANGE = 1158;
// The firmware update buttons use 1057 to 1061, with 1060 left unused, far below the rest of the
// Maintenance ids (1139 and up). Choose a new id by checking the whole section, not by counting on
// from the last one.
constexpr int IDC_UPDATE_CORE_FIRMWARE = 1057;
constexpr int IDC_UPDATE_BLUETOOTH_FIRMWARE = 1058;
constexpr int IDC_UPDATE_HUB_FIRMWARE = 1059;
constexpr int IDC_UPDATE_ALL_FIRMWARE = 1061;
constexpr int IDC_BOARD_SERIAL = 1165;
constexpr int IDC_BOARD_SERIAL_LABEL = 1166;
constexpr int IDC_PRODUCT_SERIAL_LABEL = 1167;
constexpr int IDC_MESSAGE_FROM_DEVICE = 1168;
constexpr int IDC_MESSAGE_TO_DEVICE = 1169;
constexpr int IDC_EXCHANGE_MESSAGES = 1170;
constexpr int IDC_PRODUCT_SERIAL = 1171;
constexpr int IDC_SERIALIZE_TECH_LABEL = 1172;
constexpr int IDC_POWER_BED_CONTROLLER = 1173;
constexpr int IDC_LOG_SETTINGS = 1174;
constexpr int IDC_BOARD_REVISION_LABEL = 1175;
constexpr int IDC_RANGE_REPLY = 1176;
constexpr int IDC_PARTIAL_RESET = 1195;
constexpr int IDC_PARTIAL_IMPORT = 1196;
constexpr int IDC_SERIALIZE_TECH = 1201;
constexpr int IDC_BOARD_REVISION = 1211;

// Import Settings dialog
constexpr int IDC_SETTINGS_GENERAL = 1151;
// Check boxes run from 1151 to 1156 in the same order as their rows in the Import Settings
// template. The Import and Cancel buttons use the standard IDOK and IDCANCEL instead of ids from
// this section.
constexpr int IDC_SETTINGS_STICK = 1152;
constexpr int IDC_SETTINGS_SIPANDPUFF = 1153;
constexpr int IDC_SETTINGS_MOUSE1 = 1154;
constexpr int IDC_SETTINGS_MOUSE2 = 1155;
constexpr int IDC_SETTINGS_ACTIONS = 1156;
constexpr int IDC_SELECT_ALL = 1157;
constexpr int IDC_SELECT_NONE = 1158;
constexpr int IDC_SETTINGS_PROMPT = 1159;
