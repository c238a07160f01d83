// ostrelan-firmware-key KEY: the firmware public key that the build setting names, read with the program's own key
// import and written as lower-case hex. Configure builds and runs it before anything else is built; a setting that is
// not exactly one key ends it with status 1 and the reason on standard error.
#include "tools/firmware-image/FirmwareKeySetting.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ostrelan-firmware-key KEY_FILE_OR_HEX\n";
        return 2;
    }
    try
    {
        std::cout << LowerHex(FirmwarePublicKeyFromSetting(argv[1])) << '\n';
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
