// While the window waits on the device (a read, Apply, an import, a command, a message), the busy cursor shows; it is
// gone again before any box appears and once the wait is over.
#include "device/DeviceReport.h"
#include "device/DeviceState.h"
#include "model/DeviceSettings.h"
#include "res/Resource.h"
#include "tests/app/support/SheetFixture.h"
#include "tests/device/ForwardingHidBackend.h"
#include "tests/pages/support/PageUserActions.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QThread>

#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

using apptest::SheetTest;
using emulator::DeviceModel;
using emulator::Fault;
using emulator::Transfer;
using namespace pagetest;

namespace
{

bool BusyCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

class BusyCursorTest : public SheetTest
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        theApp.m_AreAllFeaturesVisible = true;
        platform::SetHidBackend(&m_Watching);
    }

    // Each request the window's thread sends, as the device gets it, with whether the busy cursor showed then.
    // The live-data switch that comes with a page change is no wait on the device.
    void Observe(std::span<const std::uint8_t, platform::HidConnection::ReportSize> report)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread() || report[1] == CmdLiveMode)
            return;
        std::lock_guard lock(m_Mutex);
        m_Requests.push_back({report[1], BusyCursorShown()});
    }

    // The commands sent without the busy cursor, and how many were sent with it since the last call.
    std::vector<int> WithoutBusyCursor(std::size_t& withIt)
    {
        std::lock_guard lock(m_Mutex);
        std::vector<int> without;
        withIt = 0;
        for (const Request& request : m_Requests)
        {
            if (request.Busy)
                ++withIt;
            else
                without.push_back(request.Command);
        }
        m_Requests.clear();
        return without;
    }

    // A box that appears while the busy cursor still shows would be hard to answer: none does.
    void AnswerWithoutBusyCursor(INT_PTR answer)
    {
        m_Prompts.Then([answer](ui::Prompt&) -> INT_PTR {
            EXPECT_FALSE(BusyCursorShown()) << "a box under the busy cursor";
            return answer;
        });
    }

    struct Request
    {
        int Command;
        bool Busy;
    };
    std::mutex m_Mutex;
    std::vector<Request> m_Requests;
    ForwardingBackend m_Watching{
        m_Backend, [this](std::span<const std::uint8_t, platform::HidConnection::ReportSize> report) { Observe(report); }};
};

TEST_F(BusyCursorTest, ShowsWhileTheWindowWaitsOnTheDeviceAndGoesBeforeAnyBox)
{
    auto device = AddDevice(DeviceModel::PV3);
    RunSheet([&](CAppPropertySheet& sheet) {
        ASSERT_TRUE(WaitUntil([&] { return IsDeviceReady() && sheet.GetPageIndex(&sheet.m_MaintenancePage) >= 0; }));
        std::size_t busy = 0;
        EXPECT_EQ(WithoutBusyCursor(busy), std::vector<int>()) << "the first read";
        EXPECT_GT(busy, 0u) << "the first read";
        EXPECT_FALSE(BusyCursorShown());

        // Apply.
        sheet.m_GeneralPage.SetDlgItemText(IDC_BRIGHTNESS, QStringLiteral("55"));
        ASSERT_TRUE(PressApply(sheet));
        EXPECT_EQ(WithoutBusyCursor(busy), std::vector<int>()) << "Apply";
        EXPECT_GT(busy, 0u) << "Apply";
        EXPECT_FALSE(BusyCursorShown());

        // Apply that fails: the error box comes after the busy cursor has gone.
        sheet.m_GeneralPage.SetDlgItemText(IDC_BRIGHTNESS, QStringLiteral("56"));
        device->Inject(Fault::FailCall(Transfer::SetFeature, CmdSettings));
        AnswerWithoutBusyCursor(IDOK);
        EXPECT_TRUE(PressApply(sheet));
        EXPECT_EQ(WithoutBusyCursor(busy), std::vector<int>()) << "the failed Apply";
        EXPECT_FALSE(BusyCursorShown());

        // An import whose write fails.
        DeviceSettings file;
        const QString path = m_Home.filePath(QStringLiteral("Bedroom.pelvoro"));
        file.Save(std::filesystem::path(QFile::encodeName(path).toStdString()));
        device->Inject(Fault::FailCall(Transfer::SetFeature, CmdSettings));
        m_Prompts.ThenChooseFile(path);
        AnswerWithoutBusyCursor(IDOK);
        Click(sheet.m_GeneralPage, IDC_IMPORT_SETTINGS);
        EXPECT_EQ(WithoutBusyCursor(busy), std::vector<int>()) << "the import";
        EXPECT_GT(busy, 0u) << "the import";
        EXPECT_FALSE(BusyCursorShown());

        // The Unpair BT command, which a joystick with a hub offers.
        g_DeviceInfo.HubType = uint8_t(DeviceType::ZTC);
        sheet.m_GeneralPage.UpdateOverview();
        Click(sheet.m_GeneralPage, IDC_UNPAIR_ALL);
        EXPECT_EQ(WithoutBusyCursor(busy), std::vector<int>()) << "Unpair BT";
        EXPECT_GT(busy, 0u) << "Unpair BT";

        // A Maintenance command with its completion box, and a diagnostic message.
        ASSERT_TRUE(sheet.SetActivePage(&sheet.m_MaintenancePage));
        WithoutBusyCursor(busy);
        AnswerWithoutBusyCursor(IDOK);
        Click(sheet.m_MaintenancePage, IDC_CALIBRATE_RANGE);
        Click(sheet.m_MaintenancePage, IDC_EXCHANGE_MESSAGES);
        EXPECT_EQ(WithoutBusyCursor(busy), std::vector<int>()) << "Maintenance commands";
        EXPECT_GE(busy, 2u) << "Maintenance commands";

        // The read after the device comes back.
        device->Unplug();
        ASSERT_TRUE(WaitUntil([] { return !IsDeviceReady(); }));
        device->Plug(emulator::Form::Application);
        ASSERT_TRUE(WaitUntil([] { return IsDeviceReady(); }));
        EXPECT_EQ(WithoutBusyCursor(busy), std::vector<int>()) << "the read on arrival";
        EXPECT_GT(busy, 0u) << "the read on arrival";
        EXPECT_FALSE(BusyCursorShown());
    });
    EXPECT_EQ(m_Prompts.Unused(), 0u);
}

}  // namespace
