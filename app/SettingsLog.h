// Settings log copies: the whole of g_Settings written to a timestamped file whenever the device state changes
// ('R') and before every Apply ('W'). They go into one folder of the user's ($XDG_STATE_HOME, by default
// ~/.local/state, then "Halvorix/ostrelan/settings-log"), never into the current folder, and the device's serial
// number in the name keeps only letters, digits, '-' and '_' so that nothing the device reports can change where the
// file goes.
#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

// "<serial> YYYY-MM-DD hh-mm-ss-mmm <kind>.pelvoro" with the serial number made safe for a file name (an empty one
// leaves the name beginning with a blank).
std::string SettingsLogFileName(std::string_view serialNumber, const QDateTime& localTime, char kind);

// The folder of the copies; made (readable by the user alone) when it is missing.
std::filesystem::path SettingsLogFolder();

// Writes g_Settings as a copy of the kind, named by g_SerialNumber and the local time now, and returns its path.
// Throws the settings file's failure.
std::filesystem::path WriteSettingsLogCopy(char kind);

// What the user reads when a copy could not be written: that only the copy is missing, and why.
QString SettingsLogFailureText(const std::exception& failure);
