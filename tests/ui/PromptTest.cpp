// Every modal prompt passes the one seam: a test sees what would be shown and answers it.
#include "tests/ui/TestDialogs.h"
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalSeam.h"
#include "platform/ui/Shell.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace uitest;

namespace
{

class PromptTest : public UiTest
{
protected:
    // The tests rely on these resources for the "Test" caption that uncaptioned boxes get and for
    // IDR_TEST_MENU.
    TestResources m_Resources;
    // Answers queued on it are used in order, one for each prompt, and every prompt it answers is
    // recorded in Prompts() for the checks at the end of each test.
    PromptScript m_Prompts;
};

TEST_F(PromptTest, MessageBoxesReturnTheAnswerAndShowTheirTextAsPlainText)
{
    // The queue is used in order: the first box gets IDNO and the owner's box gets IDOK.
    m_Prompts.ThenReturn(IDNO);
    m_Prompts.ThenReturn(IDOK);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Reset Ostrelan to factory defaults?"), MB_YESNO | MB_ICONINFORMATION),
              IDNO);
    CRecordingDialog owner;
    ASSERT_TRUE(owner.Create());
    // The markup goes through as the prompt's Text unchanged, and the answer is returned as the
    // box's result.
    EXPECT_EQ(owner.MessageBox(QStringLiteral("<a href=\"file:///etc\">x</a>"), QStringLiteral("Reset")), IDOK);

    ASSERT_EQ(m_Prompts.Prompts().size(), 2u);
    EXPECT_EQ(m_Prompts.Prompts()[0].Kind, ui::PromptKind::MessageBox);
    EXPECT_EQ(m_Prompts.Prompts()[0].Caption, QStringLiteral("Test"));
    // The MB_ flags reach the prompt unchanged as its Type.
    EXPECT_EQ(m_Prompts.Prompts()[0].Type, UINT(MB_YESNO | MB_ICONINFORMATION));
    EXPECT_EQ(m_Prompts.Prompts()[1].Caption, QStringLiteral("Reset"));
    EXPECT_EQ(m_Prompts.Prompts()[1].Text, QStringLiteral("<a href=\"file:///etc\">x</a>"));
}

// Boxes that name no caption take the application's title from the version resource, else the program's name.
TEST_F(PromptTest, MessageBoxesWithoutACaptionTakeTheApplicationsTitle)
{
    m_Prompts.ThenReturn(IDOK);
    m_Prompts.ThenReturn(IDOK);
    CRecordingDialog owner;
    ASSERT_TRUE(owner.Create());
    // With no caption, the owner's box takes "Test" from the version resource of the test
    // resources.
    owner.MessageBox(QStringLiteral("Done."));
    // An empty table has no version resource, so the box below falls back to ui::GetAppName().
    const ResourceTable withoutVersion{};
    const ResourceTable* previous = ui::SetResourceTable(&withoutVersion);
    AfxMessageBox(QStringLiteral("Done."));
    // The previous table is put back before the checks, so a failing ASSERT cannot leave the empty
    // table in place for later tests.
    ui::SetResourceTable(previous);

    ASSERT_EQ(m_Prompts.Prompts().size(), 2u);
    EXPECT_EQ(m_Prompts.Prompts()[0].Caption, QStringLiteral("Test"));
    EXPECT_EQ(m_Prompts.Prompts()[1].Caption, ui::GetAppName());
}

// A question asked while the program waits on the device is answered with the arrow; the wait's cursor comes back.
TEST_F(PromptTest, APromptDuringAWaitShowsTheArrowAndTheBusyCursorReturnsAfter)
{
    // BlankCursor marks "no override cursor" for the answerer's capture.
    Qt::CursorShape asked = Qt::BlankCursor;
    // The answerer runs while the box counts as shown, so it sees the cursor the prompt sets on
    // top of the wait.
    m_Prompts.Then([&](ui::Prompt&) -> INT_PTR {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        asked = cursor ? cursor->shape() : Qt::BlankCursor;
        return IDOK;
    });
    {
        // For this scope the wait cursor is the application's override cursor.
        CWaitCursor wait;
        EXPECT_EQ(AfxMessageBox(QStringLiteral("Update the Bluetooth firmware?"), MB_OKCANCEL), IDOK);
        // Once the box has returned, its arrow is gone and the wait cursor is on top again.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(asked, Qt::ArrowCursor);
    // Leaving the scope pops the wait cursor, and the prompt left no cursor of its own behind.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PromptTest, FileDialogsTakeTheFrameworksFilterAndAddTheDefaultExtension)
{
    // The name has no extension, so the save dialog below adds "pelvoro" and returns
    // "/tmp/settings.pelvoro".
    m_Prompts.ThenChooseFile(QStringLiteral("/tmp/settings"));
    m_Prompts.ThenChooseFile(QStringLiteral("/tmp/old.pelvoro"));
    m_Prompts.ThenReturn(IDCANCEL);

    // Pairs of description and pattern are joined by '|' and the list ends with "||".
    const QString filter = QStringLiteral("Ostrelan (*.pelvoro)|*.pelvoro|All Files|*||");
    // FALSE makes a save dialog. Its flags are 0, so the check at the end finds no overwrite
    // prompt added.
    CFileDialog save(FALSE, QStringLiteral("pelvoro"), QString(), 0, filter);
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), QStringLiteral("/tmp/settings.pelvoro"));

    CFileDialog open(TRUE, QStringLiteral("pelvoro"), QString(),
                     OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, filter);
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), QStringLiteral("/tmp/old.pelvoro"));

    // The third queued answer, IDCANCEL, cancels this one, and its path stays empty.
    CFileDialog cancelled(TRUE, QStringLiteral("txt"));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancelled.GetPathName().isEmpty());

    ASSERT_EQ(m_Prompts.Prompts().size(), 3u);
    EXPECT_EQ(m_Prompts.Prompts()[0].Kind, ui::PromptKind::FileSave);
    EXPECT_EQ(m_Prompts.Prompts()[0].Flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(m_Prompts.Prompts()[1].Kind, ui::PromptKind::FileOpen);
    EXPECT_EQ(m_Prompts.Prompts()[1].Filter, filter);
}

TEST_F(PromptTest, AnOpenDialogReturnsAFileThatExistsAsChosenAndASaveDialogAddsTheExtension)
{
    // The folder and its files are removed when the test ends.
    QTemporaryDir folder;
    // The files are left empty, because only their existence matters to the open dialog.
    for (const char* name : {"backup", "backup.pelvoro", "data.pelvoro"})
    {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString filter = QStringLiteral("Ostrelan (*.pelvoro)|*.pelvoro|All Files|*||");
    const DWORD mustExist = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    const struct
    {
        BOOL Open;
        const char* Chosen;
        const char* Returned;
    } cases[] = {
        {TRUE, "backup", "backup"},                  // exists as chosen, beside one with the extension
        {TRUE, "data", "data.pelvoro"},              // only with the extension
        {TRUE, "backup.pelvoro", "backup.pelvoro"},
        {TRUE, "new", "new.pelvoro"},                // neither: the must-exist rule meets the extended name
        {FALSE, "backup", "backup.pelvoro"},         // a typed save name gets the extension
    };
    // Each case queues one chosen path and runs one dialog. The chosen name is printed if the
    // check fails.
    for (const auto& c : cases)
    {
        m_Prompts.ThenChooseFile(folder.filePath(QString::fromUtf8(c.Chosen)));
        // Save dialogs get no flags, so the must-exist rule applies to open dialogs only.
        CFileDialog dialog(c.Open, QStringLiteral("pelvoro"), QString(), c.Open ? mustExist : 0, filter);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetPathName(), folder.filePath(QString::fromUtf8(c.Returned))) << c.Chosen;
    }
}

TEST(FileFilter, BecomesQtsForm)
{
    // "All Files|*" becomes "All Files (*)", while "Ostrelan (*.pelvoro)" keeps its single
    // parenthesised pattern. The pairs are joined with ";;".
    EXPECT_EQ(ui::FileFilterToQt(QStringLiteral("Ostrelan (*.pelvoro)|*.pelvoro|All Files|*||")),
              QStringLiteral("Ostrelan (*.pelvoro);;All Files (*)"));
    EXPECT_EQ(ui::FileFilterToQt(QStringLiteral("Firmware (*.bin)|*.bin|All Files|*||")),
              QStringLiteral("Firmware (*.bin);;All Files (*)"));
    // Patterns separated by ';' become one space-separated list in the parentheses.
    EXPECT_EQ(ui::FileFilterToQt(QStringLiteral("Images|*.bin;*.hex||")), QStringLiteral("Images (*.bin *.hex)"));
    // A dot in a folder name is not an extension, so "txt" is added to the last part.
    EXPECT_EQ(ui::WithDefaultExtension(QStringLiteral("/a/b.c/name"), QStringLiteral("txt")),
              QStringLiteral("/a/b.c/name.txt"));
    // A name that already has an extension keeps it, even when it is not the default.
    EXPECT_EQ(ui::WithDefaultExtension(QStringLiteral("/a/name.bin"), QStringLiteral("txt")),
              QStringLiteral("/a/name.bin"));
}

TEST_F(PromptTest, TaskDialogFooterLinksReachTheHandlerOnlyWhenEnabled)
{
    struct ErrorDialog : CTaskDialog
    {
        using CTaskDialog::CTaskDialog;
        std::vector<QString> m_Clicked;
        // Each href that reaches the handler is recorded, and the link click returns 0.
        long OnHyperlinkClick(const QString& href) override
        {
            m_Clicked.push_back(href);
            return 0;
        }
    };
    const QString footer = QStringLiteral("<a href=\"https://support.example/\">Troubleshooting tips</a>");
    // Each answer clicks the footer link and then closes the dialog with IDOK.
    auto clickAndClose = [](ui::Prompt& prompt) -> INT_PTR {
        prompt.ClickLink(QStringLiteral("https://support.example/"));
        return IDOK;
    };
    m_Prompts.Then(clickAndClose);
    m_Prompts.Then(clickAndClose);

    ErrorDialog linked(QStringLiteral("No device is connected."), QString(), QStringLiteral("Ostrelan"),
                       TDCBF_OK_BUTTON, 0x10C9, footer);
    EXPECT_EQ(linked.DoModal(), IDOK);
    EXPECT_EQ(linked.m_Clicked, std::vector<QString>{QStringLiteral("https://support.example/")});

    ErrorDialog plain(QStringLiteral("x"), QString(), QStringLiteral("Ostrelan"), TDCBF_OK_BUTTON, 0, footer);
    plain.DoModal();
    EXPECT_TRUE(plain.m_Clicked.empty());

    // Only the first dialog's prompt is checked for its kind, text and footer.
    EXPECT_EQ(m_Prompts.Prompts()[0].Kind, ui::PromptKind::TaskDialog);
    EXPECT_EQ(m_Prompts.Prompts()[0].Text, QStringLiteral("No device is connected."));
    EXPECT_EQ(m_Prompts.Prompts()[0].Footer, footer);
}

TEST_F(PromptTest, PopupMenuSendsTheChosenCommandToItsOwner)
{
    CRecordingDialog owner;
    ASSERT_TRUE(owner.Create());
    // Menu items arrive as (command id, text) pairs, and Point is the position given to
    // TrackPopupMenu. Returning an item's id chooses it.
    m_Prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
        EXPECT_EQ(prompt.MenuItems.size(), 1u);
        EXPECT_EQ(prompt.MenuItems[0].second, QStringLiteral("&Do It..."));
        EXPECT_EQ(prompt.Point, QPoint(30, 40));
        return prompt.MenuItems[0].first;
    });
    // 0 chooses nothing, as when the menu is dismissed.
    m_Prompts.ThenReturn(0);

    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_TEST_MENU));
    // The test menu has a single popup, so index 1 gives nullptr.
    EXPECT_EQ(menu.GetSubMenu(1), nullptr);
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 30, 40, &owner));
    // A dismissed menu still reports TRUE but sends nothing, so the owner has exactly one
    // notification below.
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_RIGHTBUTTON, 30, 40, &owner));  // dismissed
    EXPECT_EQ(owner.m_Notifications, (std::vector<std::pair<UINT, int>>{{BN_CLICKED, ID_TEST_COMMAND}}));
    // LoadMenu reports failure for an id that has no menu.
    EXPECT_FALSE(menu.LoadMenu(12345));
}

TEST_F(PromptTest, DocumentsGoToTheDesktopAndAMissingFileIsReported)
{
    QTemporaryDir folder;
    // The file is never created, so it is missing for the on-screen open below.
    QString document = QDir(folder.path()).filePath(QStringLiteral("License.rtf"));
    // Through the seam, the answer TRUE is what ShellOpen returns.
    m_Prompts.ThenReturn(TRUE);
    EXPECT_TRUE(ui::ShellOpen(document));
    EXPECT_EQ(m_Prompts.Prompts()[0].Kind, ui::PromptKind::OpenDocument);
    EXPECT_EQ(m_Prompts.Prompts()[0].Text, document);

    // On screen, a missing file gets a message instead of silence.
    m_Prompts.ThenReturn(IDOK);
    // With nullptr, the missing file produces a message box whose text names the path, and the
    // call returns false.
    EXPECT_FALSE(ui::OpenWithDesktop(document, nullptr));
    ASSERT_EQ(m_Prompts.Prompts().size(), 2u);
    EXPECT_EQ(m_Prompts.Prompts()[1].Kind, ui::PromptKind::MessageBox);
    EXPECT_TRUE(m_Prompts.Prompts()[1].Text.contains(document));
}

TEST_F(PromptTest, EndDialogDuringTheAnswerDecidesTheResult)
{
    // The dialog is not created here; DoModal makes its window.
    CRecordingDialog dialog;
    m_Prompts.Then([](ui::Prompt& prompt) -> INT_PTR {
        // Clicking Cancel during the answer ends the dialog with IDCANCEL, which overrules the
        // answerer's IDOK.
        static_cast<CButton*>(prompt.Window->GetDlgItem(IDCANCEL))->Click();
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    m_Prompts.ThenReturn(IDOK);
    // With nothing ended during the answer, the answerer's IDOK is the result.
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// A question that events have made moot is ended by the program, on screen and through an answerer alike: the
// program's answer is the result, whatever the box or the answerer gives.
TEST_F(PromptTest, AMessageBoxEndedByTheProgramGivesTheProgramsAnswer)
{
    // The closer is open only while a box given to it is shown, and End answers that box.
    ui::PromptCloser closer;
    EXPECT_FALSE(closer.IsOpen());
    // End with nothing open changes nothing, and IsOpen stays false.
    closer.End(IDNO);  // nothing open: nothing happens

    // On the (offscreen) screen.
    bool openWhileShown = false;
    QMessageBox* shown = nullptr;
    int onScreen = 0;
    {
        // For this scope, boxes are real QMessageBox widgets, and the callback runs with each one
        // while it is open.
        OnScreenMessageBox screen([&](QMessageBox& box) {
            shown = &box;
            openWhileShown = closer.IsOpen();
            closer.End(IDNO);
            EXPECT_FALSE(box.isVisible()) << "the box stayed on the screen";
            // If End left the box up, clicking Yes keeps the test from hanging and makes the
            // result IDYES, so the check below fails.
            if (box.isVisible())
                box.button(QMessageBox::Yes)->click();
        });
        onScreen = ui::ShowMessageBox(nullptr, QStringLiteral("Close anyway?"), QStringLiteral("Ostrelan"),
                                      MB_YESNO | MB_ICONWARNING, &closer);
    }
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(openWhileShown);
    EXPECT_EQ(onScreen, IDNO);
    EXPECT_FALSE(closer.IsOpen());

    // Through an answerer, which sees the end and whose own answer is then overruled.
    bool endSeen = false;
    m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
        closer.End(IDNO);
        // EndedWith holds the program's answer, and by now the closer no longer counts as open.
        endSeen = prompt.EndedWith == IDNO && !closer.IsOpen();
        // IDYES is overruled by the End above, and the box returns IDNO.
        return IDYES;
    });
    EXPECT_EQ(ui::ShowMessageBox(nullptr, QStringLiteral("Close anyway?"), QStringLiteral("Ostrelan"), MB_YESNO,
                                 &closer),
              IDNO);
    EXPECT_TRUE(endSeen);

    // The end belonged to that box alone: the next one is answered by the user.
    m_Prompts.ThenReturn(IDYES);
    EXPECT_EQ(ui::ShowMessageBox(nullptr, QStringLiteral("Close anyway?"), QStringLiteral("Ostrelan"), MB_YESNO,
                                 &closer),
              IDYES);
}

}  // namespace
