// How the device link reaches the firmware updates, which live in a library above it (device/firmware): a device
// read hands its update decisions to the starter that the application installs. Tests install their own.
#pragma once

#include <string>

class FirmwareUpdateStarter
{
public:
    virtual ~FirmwareUpdateStarter() = default;

    // The update decisions at the end of a read: asks the user first where an update clears the Bluetooth pairings,
    // then starts at most one update. A start that fails makes its message errorText. Returns false when the user
    // declined (the main sheet was asked to close and the read ends there).
    virtual bool StartAutomaticUpdate(bool coreUpdateNeeded, std::string& errorText) = 0;
};

// The starter installed, or nullptr: a program without firmware updates then starts none.
FirmwareUpdateStarter* GetFirmwareUpdateStarter();
// The caller keeps the starter alive while it is installed; nullptr removes it.
void SetFirmwareUpdateStarter(FirmwareUpdateStarter* starter);
