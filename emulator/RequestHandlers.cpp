// What the device does with the simple requests of the maintenance and paired-host commands: the diagnostic message
// exchange, unpairing, the confirmation of an installed image, and serialization.
#include "emulator/EmulatedDevice.h"

#include <algorithm>
#include <array>

namespace emulator
{

namespace
{

constexpr std::size_t MessageLength = 252;
constexpr std::size_t ImageHashLength = 32;
constexpr std::size_t SerializeLength = 160;
constexpr std::size_t SerialTextAt = 128;  // within the payload; 16 bytes, the revision text follows
constexpr std::size_t SerialTextSize = 16;
constexpr std::size_t InfoSerialAt = 20;  // the identity block's 12-byte serial number
constexpr std::size_t InfoSerialSize = 12;

}  // namespace

void EmulatedDevice::InstallRequestHandlers()
{
    // The answer is the next feature read: the responder's text, cut to 252 bytes and zero after it.
    SetCommandHandler(Form::Application, Transfer::SetFeature, command::Message, [](Exchange& exchange) {
        EmulatedDevice& device = exchange.Device();
        auto payload = exchange.Payload().first(std::min<std::size_t>(exchange.Length(), MessageLength));
        auto end = std::find(payload.begin(), payload.end(), std::uint8_t{0});
        std::string text(payload.begin(), end);
        std::string answer = device.m_MessageResponder ? device.m_MessageResponder(text) : text;

        std::array<std::uint8_t, MessageLength> reply{};
        std::copy_n(answer.begin(), std::min(answer.size(), reply.size()), reply.begin());
        device.m_FeatureReplies.clear();
        exchange.ReplyFeature(MakeFeatureReply(command::Message, 0, reply));
    });
    // The loader only takes note of a message.
    SetCommandHandler(Form::Loader, Transfer::SetOutputReport, command::Message,
                      [](Exchange& exchange) { exchange.Ack(); });

    SetCommandHandler(Form::Application, Transfer::SetFeature, command::UnpairHost, [](Exchange& exchange) {
        exchange.Ack(exchange.Length() == 1 ? status::Ok : status::BadRequest);
    });
    SetCommandHandler(Form::Application, Transfer::SetFeature, command::UnpairAllHosts,
                      [](Exchange& exchange) { exchange.Ack(); });

    for (Form form : {Form::Application, Form::Loader})
        SetCommandHandler(form, Transfer::SetOutputReport, command::ConfirmImage, [](Exchange& exchange) {
            exchange.Ack(exchange.Length() == ImageHashLength ? status::Ok : status::BadRequest);
        });

    // The serial text becomes the serial number of the identity block (as much of it as fits).
    for (Form form : {Form::Application, Form::Loader})
        SetCommandHandler(form, Transfer::SetOutputReport, command::Serialize, [](Exchange& exchange) {
            if (exchange.Length() != SerializeLength)
            {
                exchange.Ack(status::BadRequest);
                return;
            }
            auto serial = exchange.Payload().subspan(SerialTextAt, SerialTextSize);
            std::array<std::uint8_t, InfoSerialSize> field{};
            std::copy_n(serial.begin(), field.size(), field.begin());
            std::copy(field.begin(), field.end(), exchange.Device().m_Info.begin() + InfoSerialAt);
            exchange.Ack();
        });
}

void EmulatedDevice::SetMessageResponder(MessageResponder responder)
{
    std::lock_guard lock(m_Mutex);
    m_MessageResponder = std::move(responder);
}

}  // namespace emulator
