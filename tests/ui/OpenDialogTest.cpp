// The desktop's open dialog itself, typed into as a user does: a name without its extension finds the file with it,
// and a folder named in the dialog is entered, never opened.
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/FileDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace uitest;

namespace
{

// The parts of the open dialog a user types into and clicks.
struct DialogParts
{
    QFileDialog* Dialog = nullptr;
    QLineEdit* Name = nullptr;
    QPushButton* Open = nullptr;
    QListView* List = nullptr;
};

class OpenDialogTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        QDir folder(m_Folder.path());
        ASSERT_TRUE(folder.mkpath(QStringLiteral("sub")));
        ASSERT_TRUE(folder.mkpath(QStringLiteral("fold.pelvoro")));
        ASSERT_TRUE(QFile::link(m_Folder.filePath(QStringLiteral("sub")), m_Folder.filePath(QStringLiteral("link"))));
        for (const char* name :
             {"only.pelvoro", "backup", "backup.pelvoro", "sub/inner.pelvoro", "fold.pelvoro/inner.pelvoro"})
        {
            QFile file(m_Folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        m_Previous = QDir::currentPath();
        QDir::setCurrent(m_Folder.path());  // where the dialog opens
    }
    void TearDown() override { QDir::setCurrent(m_Previous); }

    QString Resolved(const char* name) const
    {
        QString text = QString::fromLatin1(name);
        return text.replace(QStringLiteral("<folder>"), m_Folder.path());
    }

    // Runs the settings Open dialog in the test's folder with the user's part played once it shows; the dialog is
    // cancelled when the user leaves it open. The path returned goes into path.
    INT_PTR RunOpenDialog(const std::function<void(const DialogParts&)>& user, QString& path)
    {
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            DialogParts parts;
            parts.Dialog = qobject_cast<QFileDialog*>(modal);
            if (parts.Dialog)
            {
                parts.Name = parts.Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                parts.List = parts.Dialog->findChild<QListView*>(QStringLiteral("listView"));
                if (auto* buttons = parts.Dialog->findChild<QDialogButtonBox*>())
                    parts.Open = buttons->button(QDialogButtonBox::Open);
            }
            if (!parts.Name || !parts.Open || !parts.List)
            {
                ADD_FAILURE() << "no file dialog with a name box, a list and Open";
                if (modal)
                    modal->close();
                return;
            }
            // Qt opens a dialog where the last one was left.
            parts.Dialog->setDirectory(m_Folder.path());
            QApplication::setActiveWindow(parts.Dialog);
            parts.Name->setFocus();
            user(parts);
            if (parts.Dialog->isVisible())
                parts.Dialog->reject();
        });
        CFileDialog dialog(TRUE, QStringLiteral("pelvoro"), QString(),
                           OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                           QStringLiteral("Ostrelan (*.pelvoro)|*.pelvoro|All Files|*||"));
        const INT_PTR result = dialog.DoModal();
        path = dialog.GetPathName();
        return result;
    }

    // Presses Open, or Return in the name box; a refusal that shows is read into refusal and closed.
    static void Confirm(const DialogParts& parts, bool withReturn, QString& refusal)
    {
        QTimer::singleShot(0, [&refusal] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            {
                refusal = box->text();
                box->reject();
            }
        });
        if (withReturn)
            QTest::keyClick(parts.Name, Qt::Key_Return);
        else
            QTest::mouseClick(parts.Open, Qt::LeftButton);
        ProcessEvents();  // the refusal's reader, when no refusal came
    }

    QTemporaryDir m_Folder;
    QString m_Previous;
};

// The name typed into the focused name box, then Open clicked with the mouse: Open is never greyed for a name that
// exists with the extension, and the must-exist check meets the extended name. A name ending in a dot is taken as
// typed.
TEST_F(OpenDialogTest, ANameTypedWithoutItsExtensionOpensTheFileWithIt)
{
    const struct
    {
        const char* Typed;     // in the dialog's folder, or "<folder>/..." for the whole path
        const char* Returned;  // the file returned, or nullptr when the dialog refuses the name
        const char* Refused;   // the name the refusal shows
    } cases[] = {
        {"only", "<folder>/only.pelvoro", nullptr},
        {"<folder>/only", "<folder>/only.pelvoro", nullptr},
        {"backup", "<folder>/backup", nullptr},  // exists as typed, beside the one with the extension
        {"only.pelvoro", "<folder>/only.pelvoro", nullptr},
        {"none", nullptr, "none.pelvoro"},
        {"only.", nullptr, "only."},  // the dot says the name has no extension
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Typed);
        bool openEnabled = false;
        QString path, refusal;
        const INT_PTR result = RunOpenDialog(
            [&](const DialogParts& parts) {
                QTest::keyClicks(parts.Name, Resolved(c.Typed));
                EXPECT_TRUE(parts.Name->hasFocus());
                openEnabled = parts.Open->isEnabled();
                Confirm(parts, false, refusal);
            },
            path);
        EXPECT_TRUE(openEnabled) << "Open is greyed";
        if (c.Returned)
        {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(path.toStdString(), Resolved(c.Returned).toStdString());
            EXPECT_EQ(refusal.toStdString(), "");
        }
        else
        {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(refusal.startsWith(QString::fromLatin1(c.Refused) + u'\n')) << refusal.toStdString();
        }
    }
}

// A folder typed with Return, or picked in the list with Open, is entered with the name box emptied, so the file
// typed next is opened from it. A folder is never opened, not even one named only by the default extension.
TEST_F(OpenDialogTest, AFolderNamedInTheDialogIsEnteredWithAnEmptyNameBox)
{
    const struct
    {
        const char* Folder;  // typed, or picked in the list when Picked
        bool Picked;
        const char* Entered;
    } cases[] = {
        {"sub", false, "<folder>/sub"},
        {"sub/", false, "<folder>/sub"},
        {"<folder>/sub", false, "<folder>/sub"},
        {"link", false, "<folder>/link"},  // a symbolic link to a folder
        {"fold", false, "<folder>/fold.pelvoro"},
        {"sub", true, "<folder>/sub"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.Folder) + (c.Picked ? " picked" : " typed"));
        QString path, refusal;
        const INT_PTR result = RunOpenDialog(
            [&](const DialogParts& parts) {
                if (c.Picked)
                {
                    QModelIndex folder;
                    for (int round = 0; round < 100 && !folder.isValid(); ++round)
                    {
                        ProcessEvents(20);  // the list fills in the background
                        const QModelIndex root = parts.List->rootIndex();
                        for (int row = 0; row < parts.List->model()->rowCount(root); ++row)
                            if (parts.List->model()->index(row, 0, root).data() == QString::fromLatin1(c.Folder))
                                folder = parts.List->model()->index(row, 0, root);
                    }
                    ASSERT_TRUE(folder.isValid()) << "the folder is not listed";
                    QTest::keyClicks(parts.Name, QStringLiteral("zz"));  // left over from before
                    QTest::mouseClick(parts.List->viewport(), Qt::LeftButton, {},
                                      parts.List->visualRect(folder).center());
                    Confirm(parts, false, refusal);
                }
                else
                {
                    QTest::keyClicks(parts.Name, Resolved(c.Folder));
                    Confirm(parts, true, refusal);
                }
                ASSERT_TRUE(parts.Dialog->isVisible()) << "the dialog closed on a folder";
                EXPECT_EQ(refusal.toStdString(), "");
                EXPECT_EQ(QFileInfo(parts.Dialog->directory().absolutePath()).canonicalFilePath().toStdString(),
                          QFileInfo(Resolved(c.Entered)).canonicalFilePath().toStdString());
                EXPECT_EQ(parts.Name->text().toStdString(), "");
                // The user clicks into the name box and types the file's name.
                QTest::mouseClick(parts.Name, Qt::LeftButton);
                QTest::keyClicks(parts.Name, QStringLiteral("inner.pelvoro"));
                Confirm(parts, true, refusal);
            },
            path);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(refusal.toStdString(), "");
        EXPECT_EQ(QFileInfo(path).canonicalFilePath().toStdString(),
                  QFileInfo(Resolved(c.Entered) + QStringLiteral("/inner.pelvoro")).canonicalFilePath().toStdString())
            << path.toStdString();
    }
}

}  // namespace
