// The program with the device emulator behind its HID interface, for tests and for seeing the program work without
// a device. Not installed.
//
//   ostrelan-emulated [--device pv3|pv4|ztc|yv4] [--form application|loader|joystick|absent] [program arguments]
//
// Without --device no device of the family is present; with --form absent the device is there to be plugged.
//
// Commands, one a line on standard input (answers on standard output):
//   plug [application|loader|joystick]   the device arrives
//   unplug                               the device goes
//   live <target> <mode> <problems>      a live report from the device
//   fault fail-opens <n> | fail-enumerations <n> | no-reply <command> | ack <command> <status> | disconnect <command>
//   minimize                             minimises the main window
//   state                                prints "state" and the window's state as key=value fields, tab-separated
//   snapshot <name>                      writes the main window to $OSTRELAN_SNAPSHOT_DIR/<name>.png
//   quit                                 closes the main window (so does the end of the input)
//
// With OSTRELAN_QUIT_WHEN_READY set, the program ends as soon as its window is shown and the device (if any) has been
// read: for measuring the start.
#include "app/AppPropertySheet.h"
#include "app/ApplicationMain.h"
#include "emulator/EmulatedHidBackend.h"
#include "online/ServiceConfig.h"
#include "platform/Http.h"
#include "res/Resource.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using emulator::DeviceModel;
using emulator::Form;

std::optional<DeviceModel> ModelNamed(const std::string& name)
{
    static const std::map<std::string, DeviceModel> models = {
        {"pv3", DeviceModel::PV3}, {"pv4", DeviceModel::PV4}, {"ztc", DeviceModel::ZTC}, {"yv4", DeviceModel::YV4}};
    auto it = models.find(name);
    return it == models.end() ? std::nullopt : std::optional(it->second);
}

Form FormNamed(const std::string& name)
{
    if (name == "loader")
        return Form::Loader;
    if (name == "joystick")
        return Form::Joystick;
    if (name == "absent")
        return Form::Absent;
    return Form::Application;
}

class Controller
{
public:
    Controller(emulator::EmulatedHidBackend& backend, std::shared_ptr<emulator::EmulatedDevice> device)
        : m_Backend(backend), m_Device(std::move(device))
    {
    }

    void Start()
    {
        if (qEnvironmentVariableIsSet("OSTRELAN_QUIT_WHEN_READY"))
            QuitWhenReady();
        auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [this, notifier] {
            char buffer[4096];
            ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0)
            {
                notifier->setEnabled(false);
                Run("quit");
                return;
            }
            m_Pending.append(buffer, std::size_t(count));
            for (std::size_t end; (end = m_Pending.find('\n')) != std::string::npos;)
            {
                std::string line = m_Pending.substr(0, end);
                m_Pending.erase(0, end + 1);
                Run(line);
            }
        });
    }

private:
    // Polls from the event loop: once the window shows and the device's read has been handled, the window closes.
    void QuitWhenReady()
    {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, qApp, [this, timer] {
            CAppPropertySheet* sheet = theApp.m_Sheet;
            if (!sheet || !sheet->GetWidget() || !sheet->GetWidget()->isVisible())
                return;
            const QString line = sheet->m_GeneralPage.GetDlgItemText(IDC_STATE_LINE);
            const bool read = !m_Device || m_Device->GetForm() == Form::Absent || line == "Serial number:";
            if (!read)
                return;
            timer->stop();
            sheet->EndDialog(IDCANCEL);
        });
        timer->start(0);
    }

    static void Answer(const std::string& text)
    {
        std::cout << text << std::endl;
    }

    void Run(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        CAppPropertySheet* sheet = theApp.m_Sheet;
        if (command == "plug" && m_Device)
        {
            std::string form;
            words >> form;
            m_Device->Plug(FormNamed(form));
        }
        else if (command == "unplug" && m_Device)
            m_Device->Unplug();
        else if (command == "live" && m_Device)
        {
            int target = 0, mode = 0;
            unsigned problems = 0;
            words >> target >> mode >> problems;
            emulator::LiveFields fields;
            fields.Target = std::uint8_t(target);
            fields.Mode = std::uint8_t(mode);
            fields.Problems = problems;
            m_Device->EmitLive(fields);
        }
        else if (command == "fault")
            Fault(words);
        else if (command == "minimize" && sheet && sheet->GetWidget())
            sheet->GetWidget()->showMinimized();
        else if (command == "state")
            Answer(State(sheet));
        else if (command == "snapshot" && sheet && sheet->GetWidget())
        {
            std::string name;
            words >> name;
            QString folder = qEnvironmentVariable("OSTRELAN_SNAPSHOT_DIR");
            if (!folder.isEmpty() && !name.empty())
            {
                QDir().mkpath(folder);
                sheet->GetWidget()->grab().save(QDir(folder).filePath(QString::fromStdString(name) + ".png"), "PNG");
            }
        }
        else if (command == "quit")
        {
            if (sheet)
                sheet->EndDialog(IDCANCEL);
            else
                QApplication::quit();
        }
        Answer("done " + command);
    }

    void Fault(std::istringstream& words)
    {
        std::string kind;
        int first = 0, second = 0;
        words >> kind >> first >> second;
        if (kind == "fail-opens")
            m_Backend.FailOpens(first);
        else if (kind == "fail-enumerations")
            m_Backend.FailEnumerations(first);
        else if (!m_Device)
            return;
        else if (kind == "no-reply")
            m_Device->Inject(emulator::Fault::NoReply(std::uint8_t(first)));
        else if (kind == "ack")
            m_Device->Inject(emulator::Fault::AckStatus(std::uint8_t(first), std::uint8_t(second)));
        else if (kind == "disconnect")
            m_Device->Inject(emulator::Fault::Disconnect(std::uint8_t(first)));
    }

    static std::string State(CAppPropertySheet* sheet)
    {
        if (!sheet || !sheet->GetWidget())
            return "state\twindow=none";
        QStringList pages;
        for (int index = 0; index < sheet->GetPageCount(); ++index)
            pages << sheet->GetPage(index)->GetTitle();
        CGeneralPage& general = sheet->m_GeneralPage;
        QString fields = QStringLiteral("state\twindow=%1\tminimized=%2\tpages=%3\ttitle=%4\tline=%5\tserial=%6")
                             .arg(sheet->GetWidget()->isVisible() ? "shown" : "hidden")
                             .arg(sheet->GetWidget()->isMinimized() ? 1 : 0)
                             .arg(pages.join(u','))
                             .arg(general.GetDlgItemText(IDC_OVERVIEW_GROUP))
                             .arg(general.GetDlgItemText(IDC_STATE_LINE))
                             .arg(general.GetDlgItemText(IDC_SERIAL_NUMBER));
        return fields.toStdString();
    }

    emulator::EmulatedHidBackend& m_Backend;
    std::shared_ptr<emulator::EmulatedDevice> m_Device;
    std::string m_Pending;
};

}  // namespace

int main(int argc, char** argv)
{
    std::optional<DeviceModel> model;
    Form form = Form::Application;
    // The emulator's options are taken out; the rest goes to the program as its own command line.
    std::vector<char*> programArguments{argv[0]};
    for (int index = 1; index < argc; ++index)
    {
        std::string argument = argv[index];
        if (argument == "--device" && index + 1 < argc)
            model = ModelNamed(argv[++index]);
        else if (argument == "--form" && index + 1 < argc)
            form = FormNamed(argv[++index]);
        else
            programArguments.push_back(argv[index]);
    }
    programArguments.push_back(nullptr);

    emulator::EmulatedHidBackend backend;
    std::shared_ptr<emulator::EmulatedDevice> device;
    if (model)
        device = backend.AddDevice(*model, form);
    Controller controller(backend, device);

    // Nothing of a test or a demonstration reaches the maker's services: their hosts lead to a loopback port where
    // nothing listens, so the update check fails at once and silently.
    const std::string nowhere = ":443:127.0.0.1:1";
    platform::SetHttpTestRoute(
        {std::string(), {OSTRELAN_UPDATE_SITE_HOST + nowhere, OSTRELAN_PRODUCTION_API_HOST + nowhere}});

    AppEnvironment environment;
    environment.Backend = &backend;
    return RunApplication(int(programArguments.size()) - 1, programArguments.data(), environment,
                          [&controller] { controller.Start(); });
}
