// The program with the device emulator behind its HID interface, for tests and for seeing the program work without
// a device. Not installed.
//
//   ostrelan-emulated [--device pv3|pv4|ztc|yv4] [--form application|loader|joystick|absent] [--reply-timeout <ms>]
//                     [program arguments]
//
// Without --device no device of the family is present; with --form absent the device is there to be plugged.
// --reply-timeout shortens the program's wait for a device reply, and with it every wait derived from it.
//
// Commands, one a line on standard input (answers on standard output):
//   plug [application|loader|joystick]   the device arrives
//   unplug                               the device goes
//   live <target> <mode> <problems>      a live report from the device
//   fault fail-opens <n> | fail-enumerations <n> | no-reply <command> | ack <command> <status> | disconnect <command>
//         | delay <command> <ms>          (delay: every request of that command takes so long at the device)
//   update bluetooth <bytes>             starts a Bluetooth module update from an image of that size straight
//                                        through the device link (not through the Maintenance page)
//   prompt                               prints "prompt<TAB>title<TAB>text" of the message box on screen (of the error
//                                        dialog: the texts it shows, one after the other), or "prompt<TAB>none" when
//                                        neither is open (the main window alone, or a dialog that is no message)
//   answer yes|no|ok|cancel              presses that button of the message box on screen
//   minimize                             minimises the main window
//   state                                prints "state" and the window's state as key=value fields, tab-separated
//                                        (window, minimized, pages, title, line, serial, active page index,
//                                        the focused control's id and its text, line breaks as "\n")
//   snapshot <name>                      writes the main window to $OSTRELAN_SNAPSHOT_DIR/<name>.png
//   pages                                prints "page<TAB>index<TAB>template id<TAB>title" for each page of the sheet
//   templates                            prints "template<TAB>json" for each dialog template of the program
//   open <template id> | close           shows a template as a dialog of its own beside the sheet, closes it
//   snapshot-dialog <name>               writes that dialog to $OSTRELAN_SNAPSHOT_DIR/<name>.png
//   setting <field>                      prints "setting<TAB>value" of a settings block field as the device holds it
//   quit                                 closes the main window (so does the end of the input)
//
// With OSTRELAN_QUIT_WHEN_READY set, the program ends as soon as its window is shown and the device (if any) has been
// read: for measuring the start.
#include "app/AppPropertySheet.h"
#include "app/ApplicationMain.h"
#include "device/firmware/FirmwareUpdate.h"
#include "emulator/EmulatedHidBackend.h"
#include "model/DeviceSettings.h"
#include "platform/ui/Resources.h"
#include "online/ServiceConfig.h"
#include "platform/DeviceTimeouts.h"
#include "platform/Http.h"
#include "res/Resource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTextDocumentFragment>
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
        else if (command == "update")
        {
            std::string kind;
            std::size_t size = 0;
            words >> kind >> size;
            try
            {
                if (kind == "bluetooth" && size > 0)
                    StartBluetoothFirmwareUpdate(std::make_unique<std::istringstream>(std::string(size, '\x3C')));
            }
            catch (const std::exception& e)
            {
                std::cerr << "update: " << e.what() << '\n';
            }
        }
        else if (command == "prompt")
            Answer(Prompt());
        else if (command == "answer")
        {
            std::string button;
            words >> button;
            Press(button);
        }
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
        else if (command == "pages" && sheet)
        {
            for (int index = 0; index < sheet->GetPageCount(); ++index)
            {
                CPropertyPage* page = sheet->GetPage(index);
                Answer("page\t" + std::to_string(index) + "\t" + std::to_string(page->GetTemplateId()) + "\t" +
                       page->GetTitle().toStdString());
            }
        }
        else if (command == "templates")
            Templates();
        else if (command == "open")
        {
            int id = 0;
            words >> id;
            m_Dialog.reset();
            if (ui::FindDialogTemplate(id))
            {
                m_Dialog = std::make_unique<CDialog>(id);
                m_Dialog->Create(sheet);
            }
        }
        else if (command == "close")
            m_Dialog.reset();
        else if (command == "snapshot-dialog" && m_Dialog && m_Dialog->GetWidget())
        {
            std::string name;
            words >> name;
            QString folder = qEnvironmentVariable("OSTRELAN_SNAPSHOT_DIR");
            if (!folder.isEmpty() && !name.empty())
            {
                QDir().mkpath(folder);
                m_Dialog->GetWidget()->grab().save(QDir(folder).filePath(QString::fromStdString(name) + ".png"), "PNG");
            }
        }
        else if (command == "setting" && m_Device)
        {
            std::string field;
            words >> field;
            Answer("setting\t" + Setting(field));
        }
        else if (command == "quit")
        {
            m_Dialog.reset();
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
        else if (kind == "delay")
            m_Device->Inject(emulator::Fault::Delay(std::uint8_t(first), std::chrono::milliseconds(second)).Repeat(0));
    }

    static QMessageBox* OpenMessageBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible() ? box : nullptr;
    }

    // The error dialog is the program's task dialog, which carries this name (TaskDialog.cpp); any other dialog, the
    // main window and a page's own dialogs among them, is no prompt.
    static QDialog* OpenErrorDialog()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("TaskDialog") ? dialog : nullptr;
    }

    static std::string Prompt()
    {
        if (QMessageBox* box = OpenMessageBox())
            return ("prompt\t" + box->windowTitle() + u'\t' + box->text().replace(u'\n', u' ')).toStdString();
        QDialog* dialog = OpenErrorDialog();
        if (!dialog)
            return "prompt\tnone";
        // The texts as they show: a link's words, not its markup.
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
        {
            const QString text = label->text();
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            if (!text.isEmpty())
                texts << (rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text);
        }
        return ("prompt\t" + dialog->windowTitle() + u'\t' + texts.join(u' ').replace(u'\n', u' ')).toStdString();
    }

    // Clicked once this command has been answered: the box's own loop then runs while the input is read.
    static void Press(const std::string& button)
    {
        static const std::map<std::string, QMessageBox::StandardButton> buttons = {
            {"yes", QMessageBox::Yes}, {"no", QMessageBox::No}, {"ok", QMessageBox::Ok}, {"cancel", QMessageBox::Cancel}};
        auto it = buttons.find(button);
        QMessageBox* box = OpenMessageBox();
        if (it == buttons.end() || !box)
            return;
        if (QAbstractButton* target = box->button(it->second))
            QTimer::singleShot(0, target, &QAbstractButton::click);
    }

    static std::string State(CAppPropertySheet* sheet)
    {
        if (!sheet || !sheet->GetWidget())
            return "state\twindow=none";
        QStringList pages;
        for (int index = 0; index < sheet->GetPageCount(); ++index)
            pages << sheet->GetPage(index)->GetTitle();
        CGeneralPage& general = sheet->m_GeneralPage;
        QString fields = QStringLiteral("state\twindow=%1\tminimized=%2\tpages=%3\ttitle=%4\tline=%5\tserial=%6\tactive=%7")
                             .arg(sheet->GetWidget()->isVisible() ? "shown" : "hidden")
                             .arg(sheet->GetWidget()->isMinimized() ? 1 : 0)
                             .arg(pages.join(u','))
                             .arg(general.GetDlgItemText(IDC_OVERVIEW_GROUP))
                             .arg(general.GetDlgItemText(IDC_STATE_LINE))
                             .arg(general.GetDlgItemText(IDC_SERIAL_NUMBER))
                             .arg(sheet->GetActiveIndex());
        if (QWidget* focus = QApplication::focusWidget(); focus && ui::IsProgramWindow(focus))
        {
            QString text = CWnd::FromHandle(focus)->GetWindowText();
            text.replace(u'\t', u' ').replace(u'\n', QStringLiteral("\\n"));
            fields += QStringLiteral("\tfocus=%1\tfocustext=%2").arg(ui::GetControlId(focus)).arg(text);
        }
        return fields.toStdString();
    }

    // Every template as data, so that a test can tell what each window's controls should be called.
    static void Templates()
    {
        const ResourceTable* table = ui::GetResourceTable();
        if (!table)
            return;
        for (const DialogTemplate& dialog : table->Dialogs)
        {
            QJsonArray items;
            for (const DialogItem& item : dialog.Items)
            {
                items.append(QJsonObject{{"id", item.Id},
                                         {"kind", int(item.Kind)},
                                         {"text", QString::fromUtf8(item.Text ? item.Text : "")},
                                         {"x", item.X},
                                         {"y", item.Y},
                                         {"cx", item.Cx},
                                         {"cy", item.Cy},
                                         {"style", qint64(item.Style)},
                                         {"hidden", item.Hidden}});
            }
            QJsonObject object{{"id", dialog.Id}, {"caption", QString::fromUtf8(dialog.Caption)}, {"items", items}};
            Answer("template\t" + QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
        }
    }

    // A field of the settings block the device holds now, by its name in the settings record.
    std::string Setting(const std::string& field) const
    {
        DeviceSettings settings;
        const auto block = m_Device->GetSettings().Block;
        std::copy(block.begin(), block.end(), settings.Block().begin());
        const std::map<std::string, long long> fields = {
            {"IncompleteTime", settings.IncompleteTime},
            {"ResetTime", settings.ResetTime},
            {"ScrollHoldTime", settings.ScrollHoldTime},
            {"HelpGestureTime", settings.HelpGestureTime},
            {"GestureHoldTime", settings.GestureHoldTime},
            {"RecenterTime", settings.RecenterTime},
            {"Brightness", settings.Brightness},
            {"IndependentGesturesEnabled", settings.IndependentGesturesEnabled},
            {"ResetZone", settings.ResetZone},
            {"FullRangeOfMotion", settings.FullRangeOfMotion},
            {"SipAndPuffGestures", settings.SipAndPuffGestures},
            {"PuffLowPressure", settings.PuffLowPressure},
            {"PuffHighPressure", settings.PuffHighPressure},
            {"ModeSelectDeadband", settings.ModeSelectDeadband},
            {"SipLowPressure", settings.SipLowPressure},
            {"SipHighPressure", settings.SipHighPressure},
            {"CrossRate", settings.CrossRate},
            {"ScrollRate", settings.ScrollRate},
            {"AbsoluteMovementThreshold0", settings.AbsoluteMovementThreshold[0]},
            {"AbsoluteMovementThreshold1", settings.AbsoluteMovementThreshold[1]},
            {"PointerSpeed0", settings.PointerSpeed[0]},
            {"PointerSpeed1", settings.PointerSpeed[1]},
            {"PointerAcceleration0", settings.PointerAcceleration[0]},
            {"PointerAcceleration1", settings.PointerAcceleration[1]},
            {"ClickDeadband", settings.ClickDeadband},
            {"DefaultTarget", settings.DefaultTarget},
            {"ResetToDefaultsTime", settings.ResetToDefaultsTime},
            {"EdgeActivationTime", settings.EdgeActivationTime},
            {"EdgeActivationDistance", settings.EdgeActivationDistance},
            {"DefaultMode", settings.DefaultMode},
            {"Flags", settings.Flags},
            {"PointerDeadband0", settings.PointerDeadband[0]},
            {"PointerDeadband1", settings.PointerDeadband[1]},
            {"InnerBandRepeatTime", settings.InnerBandRepeatTime},
        };
        auto it = fields.find(field);
        return it == fields.end() ? "unknown" : std::to_string(it->second);
    }

    emulator::EmulatedHidBackend& m_Backend;
    std::shared_ptr<emulator::EmulatedDevice> m_Device;
    std::string m_Pending;
    std::unique_ptr<CDialog> m_Dialog;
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
        else if (argument == "--reply-timeout" && index + 1 < argc)
        {
            platform::DeviceTimeouts timeouts;
            timeouts.SyncRead = std::chrono::milliseconds(std::stoi(argv[++index]));
            platform::SetDeviceTimeouts(timeouts);
        }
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
