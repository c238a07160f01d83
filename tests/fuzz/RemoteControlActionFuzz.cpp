// Feeds arbitrary fields and signal files to the remote-control action as its dialog composes it, and the
// composed token to the action text parser: every field must read back as it was given, the repeat time as
// the very number the dialog accepted, and a signal file as its bytes up to the first zero byte.
#include "model/ActionCatalog.h"
#include "model/ActionText.h"
#include "model/InfraredToken.h"
#include "model/SignalFile.h"
#include "model/Utf8.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
void Require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "RemoteControlActionFuzz: %s\n", what);
        std::abort();
    }
}

// One temporary file, created at initialisation and reused for every input, is removed at process
// exit.
std::string g_SignalFilePath;

// The first signal as the parser reads it when the field stands alone.
std::string SignalAlone(std::string_view signal)
{
    // Strips the token's field characters from the signal and parses it as the sole signal of a
    // minimal infrared token. This gives the value a composed field should read back as.
    return ParseInfraredAction("Infrared|||" + RemoveTokenFieldCharacters(signal)).Signal1;
}

std::string ImportThroughFile(const std::string& bytes)
{
    // Mode wb truncates the file, so each run's file holds only that run's bytes.
    std::FILE* file = std::fopen(g_SignalFilePath.c_str(), "wb");
    Require(file != nullptr, "cannot write the signal file");
    Require(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(), "short write of the signal file");
    std::fclose(file);

    const SignalFile read = ReadSignalFileText(g_SignalFilePath);
    Require(read.Status == SignalFileStatus::Read, "a small regular file was not read");
    Require(read.Text == SignalTextFromBytes(bytes), "the file reads otherwise than its bytes");
    Require(read.Text.find('\0') == std::string::npos, "the text holds a zero byte");
    Require(SanitizeUtf8(read.Text) == read.Text, "the text is not valid UTF-8");
    // When there is no zero byte, find returns npos and substr keeps the whole string.
    const std::string_view beforeZero = std::string_view(bytes).substr(0, bytes.find('\0'));
    // Only well-formed text before the first zero must survive unchanged. Any other input only has
    // to match SignalTextFromBytes.
    if (SanitizeUtf8(beforeZero) == beforeZero)
        Require(read.Text == beforeZero, "well-formed text was changed");
    return read.Text;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RebuildActionCatalog();
    char path[] = "/tmp/ostrelan-signal-fuzz-XXXXXX";
    const int fd = ::mkstemp(path);
    Require(fd >= 0, "cannot create the signal file");
    ::close(fd);
    g_SignalFilePath = path;
    std::atexit([] { std::remove(g_SignalFilePath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const uint8_t flags = data.ConsumeIntegral<uint8_t>();
    const bool paired = flags & 1;
    const bool noRepeat = flags & 2;
    const bool importFirst = flags & 4;
    // Any number the dialog accepts, from 0 to 60 (-0 included); the bits themselves when they are one.
    double interval = std::bit_cast<double>(data.ConsumeIntegral<uint64_t>());
    if (!(interval >= g_MinRepeatInterval && interval <= g_MaxRepeatInterval))
        interval = data.ConsumeFloatingPointInRange<double>(g_MinRepeatInterval, g_MaxRepeatInterval);

    InfraredTokenFields fields;
    fields.Name = data.ConsumeRandomLengthString();
    fields.Signal = data.ConsumeRandomLengthString();
    const std::string second = data.ConsumeRandomLengthString();
    if (paired)
        fields.SecondSignal = second;
    if (!noRepeat)
        fields.RepeatInterval = interval;
    const std::string fileBytes = data.ConsumeRemainingBytesAsString();
    // The remaining bytes become the signal file. With flag 4 set, the imported text replaces the
    // typed first signal.
    const std::string imported = ImportThroughFile(fileBytes);
    if (importFirst)
        fields.Signal = imported;

    const std::string body = ComposeInfraredTokenBody(fields);
    Require(body.starts_with("Infrared|"), "the body does not begin with the infrared word");
    Require(body.find_first_of("[]") == std::string::npos, "a bracket is left in the body");
    size_t bars = 0;
    for (char c : body)
        bars += c == '|';
    // Bars separate the fields: three with one signal, four with a second signal. Composing must
    // therefore have removed every bar from the field values.
    Require(bars == (paired ? 4u : 3u), "the body has other fields than composed");

    const InfraredAction action = ParseInfraredAction(body);
    Require(action.Name == SanitizeUtf8(RemoveTokenFieldCharacters(fields.Name)), "the name reads otherwise");
    // Adding 0.0 turns -0.0 into +0.0, and the parsed time must match that, as the signbit check
    // requires.
    const double seconds = noRepeat ? 0.0 : interval + 0.0;
    Require(action.Seconds == seconds && !std::signbit(action.Seconds), "the repeat time reads otherwise");
    Require(action.Signal1 == SignalAlone(fields.Signal), "the first signal reads otherwise");
    Require(action.Signal2 == (paired ? SignalAlone(second) : std::string()), "the second signal reads otherwise");

    // As the Actions page inserts it.
    const std::vector<ActionElement> elements = ParseActionText("[" + body + "]");
    // A token whose first signal reads back empty must produce no element, so the remaining checks
    // are skipped.
    if (action.Signal1.empty())
    {
        Require(elements.empty(), "a token without a first signal gave an element");
        return 0;
    }
    Require(elements.size() == 1, "the token gave other than one element");
    Require(elements[0].Info.Kind == ActionKind::Infrared, "the element is no infrared element");
    // The element's payload must begin with the repeat time converted to milliseconds and encoded
    // as a varint.
    const std::string milliseconds = EncodeVarint(RepeatTimeToMilliseconds(seconds));
    Require(elements[0].Data.starts_with(milliseconds), "the element's repeat time differs");
    return 0;
}
